#pragma once
// TVdCustomService: the base of the service-manager components. It holds
// one connection (a service handle) to the service manager of a database
// server, reached through the shared binding of its client library.
//
// Setting Active to true attaches: it needs a ServerName unless Protocol is
// Local (client error 67), runs the login step when LoginPrompt is true
// (client error 7 when it declines), sends the SPB built from Params (see
// BuildParamsBlock) with file names marked as UTF-8, and fires OnAttach. A
// failed attach raises EVdServerError with the server's text and leaves
// the component detached. Setting Active to false detaches. While attached,
// changing ServerName, Protocol, LibraryName or Params raises client error 66.
//
// Setting ServerName on a Local component switches it to TCP; emptying it
// switches back to Local; setting Protocol to Local empties ServerName.
#include <ibase.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dbclient/vd_errors.h"
#include "dbclient/grow_buffer.h"
#include "dbclient/client_library_interface.h"
#include "runtime/component.h"
#include "runtime/string_list.h"

namespace dbclient {

enum class TProtocol { TCP, SPX, NamedPipe, Local };

class TVdCustomService;

// Fired after every successful attach.
using TNotifyEvent = std::function<void(TVdCustomService& sender)>;
// The login step's handler: may change the login parameters, which become
// Params (and so the SPB of the same attach).
using TLoginEvent =
    std::function<void(TVdCustomService& database, runtime::TStringList& login_params)>;
// A login dialog: shown with the server name and the current user name,
// password and role; returns true to log in with the values it leaves there.
using LoginDialogFunction = bool (*)(const std::string& server_name, std::string& user_name,
                                     std::string& password, std::string& role_name);
// The login dialog of the login step when no OnLogin handler is set; unset in
// this program, so such a login step declines.
extern LoginDialogFunction LoginDialogHook;

class TVdCustomService : public runtime::TComponent {
 public:
  explicit TVdCustomService(runtime::TComponent* owner = nullptr);
  // Detaches when attached; an error of that detach is dropped.
  ~TVdCustomService() override;

  bool Active() const { return service_handle_ != 0; }
  void SetActive(bool active);

  const std::string& ServerName() const { return server_name_; }
  void SetServerName(const std::string& server_name);

  // The client library's name or path; DefaultClientLibraryName initially.
  const std::string& LibraryName() const { return library_name_; }
  void SetLibraryName(const std::string& library_name);
  bool IsLibraryNameStored() const;

  TProtocol Protocol() const { return protocol_; }
  void SetProtocol(TProtocol protocol);

  // Lines "name=value" for the SPB, e.g. "user_name=SYSDBA", "password=...".
  runtime::TStringList& Params() { return params_; }
  const runtime::TStringList& Params() const { return params_; }
  void SetParams(const runtime::TStringList& params) { params_.Assign(params); }

  bool LoginPrompt() const { return login_prompt_; }
  void SetLoginPrompt(bool login_prompt) { login_prompt_ = login_prompt; }

  void SetOnAttach(TNotifyEvent handler) { on_attach_ = std::move(handler); }
  void SetOnLogin(TLoginEvent handler) { on_login_ = std::move(handler); }

  // The load-completion hook (LoadedFromStream): attaches when Active was set
  // true while loading.
  void Loaded() override { LoadedFromStream(); }

 protected:
  // Client error 65 without a handle (after a pending attach from loading).
  void RequireAttached();
  // Client error 66 with a handle.
  void RequireDetached() const;
  // Client error 67 without a server name when Protocol is not Local.
  void RequireServerName() const;
  // The shared binding of LibraryName, bound on first use.
  IClientLibrary& BindClientLibrary();

  isc_svc_handle* ServiceHandleAddress() { return &service_handle_; }
  // After a failed start or query: the component is detached without a call.
  void DropServiceHandle() { service_handle_ = 0; }

 private:
  void LoadedFromStream();
  void AttachService();
  void DetachService();
  bool RunLogin();
  void RebuildParamsBlock();
  std::string AttachString() const;

  std::string server_name_;
  std::string library_name_;
  TProtocol protocol_ = TProtocol::Local;
  runtime::TStringList params_;
  bool login_prompt_ = true;
  TNotifyEvent on_attach_;
  TLoginEvent on_login_;

  std::shared_ptr<IClientLibrary> client_library_;
  isc_svc_handle service_handle_ = 0;
  bool streamed_active_ = false;
  bool params_changed_ = true;
  HeapBlock params_block_;
  uint16_t params_block_length_ = 0;
};

}  // namespace dbclient
