#include "dbclient/custom_service.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "dbclient/client_library_cache.h"
#include "dbclient/client_library_name.h"
#include "dbclient/vd_errors.h"
#include "dbclient/service_parameter_block.h"
#include "dbclient/status_vector.h"
#include "dbclient/too_long_text.h"
#include "platform/thread_utf8_locale.h"

namespace dbclient {

LoginDialogFunction LoginDialogHook = nullptr;

namespace {

constexpr int kOperationCancelled = 7;
constexpr int kServiceNotAttached = 65;
constexpr int kServiceAttached = 66;
constexpr int kServerNameMissing = 67;

constexpr const char* kUserName = "user_name";
constexpr const char* kPassword = "password";
constexpr const char* kRoleName = "sql_role_name";

// The first line that names `name`, plainly or behind "isc_spb_", followed by
// "=" or the end of the line; -1 when none does. A longer name that begins
// with it ("password_enc") is another parameter.
int FindParamLine(const runtime::TStringList& params, const std::string& name) {
  for (std::size_t i = 0; i < params.Count(); ++i) {
    std::string_view line = params[i];
    if (line.starts_with("isc_spb_")) line.remove_prefix(8);
    if (line.starts_with(name) && (line.size() == name.size() || line[name.size()] == '='))
      return static_cast<int>(i);
  }
  return -1;
}

std::string ParamValue(const runtime::TStringList& params, int index) {
  if (index < 0) return "";
  const std::string& line = params[static_cast<std::size_t>(index)];
  std::size_t equals = line.find('=');
  return equals == std::string::npos ? line : line.substr(equals + 1);
}

void WriteParamLine(runtime::TStringList& params, int index, const std::string& name,
                    const std::string& value) {
  std::string line = name + "=" + value;
  if (index < 0)
    params.Add(std::move(line));
  else
    params.Set(static_cast<std::size_t>(index), std::move(line));
}

}  // namespace

TVdCustomService::TVdCustomService(runtime::TComponent* owner)
    : runtime::TComponent(owner), library_name_(DefaultClientLibraryName) {
  params_.SetOnChanging([this] { RequireDetached(); });
  params_.SetOnChange([this] { params_changed_ = true; });
}

TVdCustomService::~TVdCustomService() {
  if (client_library_ && service_handle_ != 0) {
    try {
      DetachService();
    } catch (...) {
      // A destructor cannot report; the handle is dropped either way.
    }
  }
}

void TVdCustomService::SetActive(bool active) {
  if (IsLoading()) {
    streamed_active_ = active;
    return;
  }
  if (active == Active()) return;
  if (active)
    AttachService();
  else
    DetachService();
}

void TVdCustomService::SetServerName(const std::string& server_name) {
  if (server_name == server_name_) return;
  RequireDetached();
  server_name_ = server_name;
  if (protocol_ == TProtocol::Local && !server_name_.empty())
    SetProtocol(TProtocol::TCP);
  else if (protocol_ != TProtocol::Local && server_name_.empty())
    SetProtocol(TProtocol::Local);
}

void TVdCustomService::SetProtocol(TProtocol protocol) {
  if (protocol == protocol_) return;
  RequireDetached();
  protocol_ = protocol;
  if (protocol_ == TProtocol::Local) SetServerName("");
}

void TVdCustomService::SetLibraryName(const std::string& library_name) {
  RequireDetached();
  if (library_name == library_name_) return;
  library_name_ = library_name;
  client_library_.reset();
}

bool TVdCustomService::IsLibraryNameStored() const {
  return library_name_ != DefaultClientLibraryName;
}

void TVdCustomService::LoadedFromStream() {
  runtime::TComponent::Loaded();
  if (!streamed_active_ || service_handle_ != 0) return;
  try {
    AttachService();
  } catch (...) {
    // While designed there is no one to tell; this program has no global
    // exception handler, so the error is dropped.
    if (!IsDesigning()) throw;
  }
}

void TVdCustomService::RequireAttached() {
  if (streamed_active_ && service_handle_ == 0) LoadedFromStream();
  if (service_handle_ == 0) RaiseClientError(kServiceNotAttached);
}

void TVdCustomService::RequireDetached() const {
  if (service_handle_ != 0) RaiseClientError(kServiceAttached);
}

void TVdCustomService::RequireServerName() const {
  if (server_name_.empty() && protocol_ != TProtocol::Local) RaiseClientError(kServerNameMissing);
}

IClientLibrary& TVdCustomService::BindClientLibrary() {
  if (!client_library_) client_library_ = AcquireClientLibrary(library_name_);
  return *client_library_;
}

std::string TVdCustomService::AttachString() const {
  switch (protocol_) {
    case TProtocol::TCP:
      return server_name_ + ":service_mgr";
    case TProtocol::SPX:
      return server_name_ + "@service_mgr";
    case TProtocol::NamedPipe:
      return "\\\\" + server_name_ + "\\service_mgr";
    case TProtocol::Local:
      break;
  }
  return "service_mgr";
}

// The SPB ends with isc_spb_utf8_filename: the client library then passes
// the file names of the start blocks to the server as the UTF-8 they are,
// instead of converting them from the process's locale (plain ASCII unless
// the program set one), which refuses every character beyond ASCII.
void TVdCustomService::RebuildParamsBlock() {
  std::string block = BuildParamsBlock(params_);
  block += static_cast<char>(isc_spb_utf8_filename);
  block += '\0';
  GrowBuffer(params_block_, params_block_length_, static_cast<uint32_t>(block.size()));
  std::memcpy(params_block_.get(), block.data(), block.size());
  params_block_length_ = static_cast<uint16_t>(block.size());
  params_changed_ = false;
}

void TVdCustomService::AttachService() {
  RequireDetached();
  RequireServerName();
  if (login_prompt_ && !RunLogin()) RaiseClientError(kOperationCancelled);
  if (params_changed_) RebuildParamsBlock();
  std::string attach_string = AttachString();
  // Its length travels as a 16-bit count.
  constexpr std::size_t kAttachStringLimit = std::numeric_limits<unsigned short>::max();
  if (attach_string.size() > kAttachStringLimit)
    throw EDatabaseError(TooLongText("The attach string", "", attach_string.size(), kAttachStringLimit));
  IClientLibrary& library = BindClientLibrary();
  // The client library takes the character set of file names from the
  // locale its first attachment runs in, and keeps it (see
  // platform/thread_utf8_locale.h).
  const platform::ThreadUtf8Locale utf8;
  ISC_STATUS result = library.isc_service_attach(
      CurrentStatusVector(), static_cast<unsigned short>(attach_string.size()),
      attach_string.c_str(), &service_handle_, params_block_length_, params_block_.get());
  if (result > 0) {
    service_handle_ = 0;
    RaiseStatusError(library, this);
  }
  if (on_attach_) on_attach_(*this);
}

void TVdCustomService::DetachService() {
  RequireAttached();
  IClientLibrary& library = BindClientLibrary();
  ISC_STATUS result = library.isc_service_detach(CurrentStatusVector(), &service_handle_);
  service_handle_ = 0;
  if (result > 0) RaiseStatusError(library, this);
}

bool TVdCustomService::RunLogin() {
  if (on_login_) {
    runtime::TStringList login_params(params_);
    on_login_(*this, login_params);
    params_.Assign(login_params);
    return true;
  }
  int user_index = FindParamLine(params_, kUserName);
  int password_index = FindParamLine(params_, kPassword);
  int role_index = FindParamLine(params_, kRoleName);
  std::string user_name = ParamValue(params_, user_index);
  std::string password = ParamValue(params_, password_index);
  std::string role_name = ParamValue(params_, role_index);
  if (LoginDialogHook == nullptr || !LoginDialogHook(server_name_, user_name, password, role_name))
    return false;
  WriteParamLine(params_, user_index, kUserName, user_name);
  WriteParamLine(params_, FindParamLine(params_, kPassword), kPassword, password);
  WriteParamLine(params_, role_index, kRoleName, role_name);
  return true;
}

}  // namespace dbclient
