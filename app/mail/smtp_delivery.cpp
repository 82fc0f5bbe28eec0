/*
 * Delivers one message over SMTP through libcurl. DeliverMail checks that there are recipients,
 * initialises the library once per process and runs Converse. Converse builds a fresh easy handle,
 * URL and body for one conversation and returns libcurl's result. While Converse runs, libcurl's
 * debug callback fills EhloReply with the server's latest EHLO reply; when login is denied and
 * that reply lists no LOGIN mechanism, DeliverMail runs a second conversation without login. A
 * message without an attachment is streamed from an Upload holding a hand-built text/plain body;
 * one with an attachment is built as a libcurl MIME tree.
 */
#include "app/mail/smtp_delivery.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "app/mail/mail_text.h"
#include "platform/ascii_case.h"

namespace app {

namespace {

void InitializeLibraryOnce() {
  // The function-local static makes curl_global_init run only on the first call, and
  // thread-safely; its result is kept, so after a failed initialisation every later call throws
  // the same error.
  static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialized != CURLE_OK) throw std::runtime_error(curl_easy_strerror(initialized));
}

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeCleanup {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using StringList = std::unique_ptr<curl_slist, ListCleanup>;
using MimeHandle = std::unique_ptr<curl_mime, MimeCleanup>;
using UrlHandle = std::unique_ptr<CURLU, UrlCleanup>;

StringList MakeList(const std::vector<std::string>& lines) {
  StringList list;
  for (const std::string& line : lines) {
    curl_slist* longer = curl_slist_append(list.get(), line.c_str());
    if (!longer) throw std::runtime_error(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    // The append returns the list's head. release followed by reset hands ownership of that head
    // to list without freeing anything. When an append fails, list still owns the old entries and
    // frees them as the exception unwinds.
    list.release();
    list.reset(longer);
  }
  return list;
}

// Keeps the server's reply to the most recent EHLO of a conversation (after
// STARTTLS the client greets again and the server may list more).
class EhloReply {
 public:
  // libcurl calls this for each piece of protocol traffic because CURLOPT_VERBOSE is on. An
  // outgoing command beginning with EHLO (upper or lower case) starts a new capture and clears the
  // old one; any other outgoing command stops the capture. Incoming reply lines are appended only
  // while capturing, so the sequence EHLO, STARTTLS, EHLO keeps just the reply to the second EHLO.
  // A debug callback must return 0.
  static int Record(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    auto* reply = static_cast<EhloReply*>(self);
    std::string_view text(data, size);
    if (type == CURLINFO_HEADER_OUT) {
      reply->greeting_ = text.size() >= 4 && (text.substr(0, 4) == "EHLO" || text.substr(0, 4) == "ehlo");
      if (reply->greeting_) reply->lines_.clear();
    } else if (type == CURLINFO_HEADER_IN && reply->greeting_) {
      reply->lines_.append(text);
    }
    return 0;
  }

  // True when a line of the reply lists LOGIN among the AUTH mechanisms
  // ("250-AUTH PLAIN LOGIN", or the older "250-AUTH=LOGIN").
  bool OffersLogin() const {
    std::istringstream lines(lines_);
    std::string line;
    while (std::getline(lines, line)) {
      // A capability line reads "250-KEYWORD ..." or "250 KEYWORD ...", with the keyword starting
      // at index 4; index 8 must be a space or "=" before mechanisms follow. A trailing CR left by
      // getline is whitespace, so reading with >> drops it.
      if (line.size() < 8 || line.compare(0, 3, "250") != 0) continue;
      if (!platform::EqualIgnoringCase(line.substr(4, 4), "AUTH") || line.size() < 9 || (line[8] != ' ' && line[8] != '=')) continue;
      std::istringstream mechanisms(line.substr(9));
      std::string mechanism;
      while (mechanisms >> mechanism)
        if (platform::EqualIgnoringCase(mechanism, "LOGIN")) return true;
    }
    return false;
  }

 private:
  bool greeting_ = false;
  std::string lines_;
};

// Replies the server sends outside the mail exchange are not ours to show.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// The message as a byte stream for a single-part mail.
class Upload {
 public:
  explicit Upload(std::string data) : data_(std::move(data)) {}
  static size_t Read(char* buffer, size_t size, size_t count, void* self) {
    auto* upload = static_cast<Upload*>(self);
    // Gives libcurl at most size*count bytes from where the previous call stopped; once offset_
    // reaches the end, the call returns 0, which libcurl takes as the end of the message.
    size_t n = std::min(size * count, upload->data_.size() - upload->offset_);
    std::memcpy(buffer, upload->data_.data() + upload->offset_, n);
    upload->offset_ += n;
    return n;
  }
  curl_off_t Size() const { return static_cast<curl_off_t>(data_.size()); }

 private:
  std::string data_;
  size_t offset_ = 0;
};

// Builds the whole single-part message: the caller's header lines, fixed MIME headers declaring
// UTF-8 text in quoted-printable, the blank line that ends the headers, then the encoded text
// (none when text is absent).
std::string PlainMessage(const MailContent& content) {
  std::string message;
  for (const std::string& header : content.headers) message += header + "\r\n";
  message +=
      "MIME-Version: 1.0\r\n"
      "Content-Type: text/plain; charset=UTF-8\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n"
      "\r\n";
  if (content.text) message += QuotedPrintable(*content.text);
  return message;
}

void Check(CURLcode code) {
  if (code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(code));
}

void Check(CURLUcode code) {
  if (code != CURLUE_OK) throw std::runtime_error(curl_url_strerror(code));
}

// One conversation with the server. Returns the library's result; error
// receives its description when the result is not CURLE_OK.
CURLcode Converse(const SmtpEndpoint& endpoint, const MailContent& content, bool authenticate,
                  EhloReply& ehlo, std::string& error) {
  EasyHandle easy(curl_easy_init());
  if (!easy) throw std::runtime_error(curl_easy_strerror(CURLE_FAILED_INIT));
  CURL* handle = easy.get();

  UrlHandle url(curl_url());
  if (!url) throw std::runtime_error(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
  Check(curl_url_set(url.get(), CURLUPART_SCHEME, "smtp", 0));
  Check(curl_url_set(url.get(), CURLUPART_HOST, endpoint.host.c_str(), 0));
  Check(curl_url_set(url.get(), CURLUPART_PORT, std::to_string(endpoint.port).c_str(), 0));

  // libcurl writes its detailed error text here during curl_easy_perform; being a local of
  // Converse, the buffer outlives that call.
  char message[CURL_ERROR_SIZE] = {};
  Check(curl_easy_setopt(handle, CURLOPT_CURLU, url.get()));
  Check(curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message));
  Check(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L));
  Check(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, endpoint.connect_timeout));
  Check(curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, endpoint.stall_limit));
  // Together with CURLOPT_LOW_SPEED_TIME, this aborts a transfer that moves less than 1 byte per
  // second for stall_limit seconds.
  Check(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L));
  Check(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, endpoint.stall_limit));
  // libcurl's default write callback prints to standard output; Discard replaces it.
  Check(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard));
  // Verbose mode exists here only so that the debug callback receives the EHLO traffic; with a
  // debug function set, libcurl passes its output there instead of printing it.
  Check(curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L));
  Check(curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &EhloReply::Record));
  Check(curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &ehlo));

  if (endpoint.starttls) {
    // CURLUSESSL_TRY asks for STARTTLS and carries on in plain text when the server does not offer
    // it.
    Check(curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY)));
    Check(curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_0)));
    Check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L));
    Check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L));
  } else {
    Check(curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE)));
  }
  if (authenticate) {
    Check(curl_easy_setopt(handle, CURLOPT_USERNAME, endpoint.user.c_str()));
    Check(curl_easy_setopt(handle, CURLOPT_PASSWORD, endpoint.password.c_str()));
    // Restricting the mechanism to LOGIN makes a server that offers AUTH without LOGIN end in
    // CURLE_LOGIN_DENIED, which DeliverMail recognises and retries.
    Check(curl_easy_setopt(handle, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN"));
  }

  Check(curl_easy_setopt(handle, CURLOPT_MAIL_FROM, content.sender.c_str()));
  StringList recipients = MakeList(content.recipients);
  Check(curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get()));

  StringList headers;
  MimeHandle mime;
  // upload, headers and mime are declared before curl_easy_perform and outlive it, because libcurl
  // reads them only during that call. With an attachment, upload stays empty and unused.
  Upload upload(content.attachment ? std::string() : PlainMessage(content));
  if (!content.attachment) {
    Check(curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L));
    Check(curl_easy_setopt(handle, CURLOPT_READFUNCTION, &Upload::Read));
    Check(curl_easy_setopt(handle, CURLOPT_READDATA, &upload));
    Check(curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, upload.Size()));
  } else {
    // In the MIME case the caller's header lines go in through CURLOPT_HTTPHEADER, which libcurl
    // also uses for mail headers.
    headers = MakeList(content.headers);
    mime.reset(curl_mime_init(handle));
    if (!mime) throw std::runtime_error(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    if (content.text) {
      curl_mimepart* part = curl_mime_addpart(mime.get());
      if (!part) throw std::runtime_error(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
      Check(curl_mime_data(part, content.text->data(), content.text->size()));
      Check(curl_mime_type(part, "text/plain; charset=UTF-8"));
      Check(curl_mime_encoder(part, "quoted-printable"));
    }
    // The attachment part is always added after the optional text part, giving multipart/mixed
    // with the text first.
    curl_mimepart* part = curl_mime_addpart(mime.get());
    if (!part) throw std::runtime_error(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    Check(curl_mime_data(part, content.attachment->content.data(), content.attachment->content.size()));
    Check(curl_mime_filename(part, content.attachment->file_name.c_str()));
    Check(curl_mime_type(part, "application/octet-stream"));
    Check(curl_mime_encoder(part, "base64"));
    Check(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()));
    Check(curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get()));
  }

  CURLcode result = curl_easy_perform(handle);
  // The buffer's detailed text is preferred; when libcurl left it empty, the generic description
  // of the code is used instead.
  if (result != CURLE_OK) error = message[0] ? message : curl_easy_strerror(result);
  return result;
}

}  // namespace

void DeliverMail(const SmtpEndpoint& endpoint, const MailContent& content) {
  // Without a recipient the library would send no message and still succeed.
  if (content.recipients.empty()) throw std::runtime_error("No recipients");
  // This runs before any easy handle is made, because global initialisation must precede
  // curl_easy_init.
  InitializeLibraryOnce();
  std::string error;
  EhloReply ehlo;
  bool authenticate = !endpoint.user.empty();
  CURLcode result = Converse(endpoint, content, authenticate, ehlo, error);
  // The library refuses to go on when the server offers AUTH but not LOGIN;
  // such a server gets the message without authentication.
  if (result == CURLE_LOGIN_DENIED && authenticate && !ehlo.OffersLogin()) {
    // The retry gets a fresh EhloReply and a cleared error, so nothing from the first conversation
    // carries over; if the retry fails, its error is the one thrown.
    EhloReply second;
    error.clear();
    result = Converse(endpoint, content, false, second, error);
  }
  if (result != CURLE_OK) throw std::runtime_error(error);
}

}  // namespace app
