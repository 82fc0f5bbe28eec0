#pragma once
// Service components bound to a private stand-in client library, and a way
// to write the bytes they must send.
#include <string>

#include "dbclient/vd_errors.h"
#include "tests/dbclient/fake_client.h"

namespace testsupport {

// The bytes of a text of hexadecimal pairs ("01 6A 06 00").
std::string Hex(const std::string& pairs);

// The client-error code that `call` raises, or -1 when it raises none.
template <class Call>
int ClientErrorCode(Call call) {
  try {
    call();
  } catch (const dbclient::EVdClientError& error) {
    return error.ErrorCode();
  }
  return -1;
}

// A component of type Service, detached, whose client library is a fresh copy
// of the stand-in with version-6 entries, without a login prompt.
template <class Service>
struct FakeService {
  FakeService() {
    service.SetLibraryName(fake.Path());
    service.SetLoginPrompt(false);
  }
  FakeClient fake{FAKE_CLIENT_V6};
  Service service;
};

}  // namespace testsupport
