#pragma once
// A private copy of one of the tests' stand-in client libraries (see
// fake_client_library.cpp), under a path of its own so that every test loads
// it afresh, with access to its scripting functions.
#include <ibase.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace testsupport {

class FakeClient {
 public:
  // `built_path` is one of the FAKE_CLIENT_* paths the build passes in.
  explicit FakeClient(const char* built_path);
  ~FakeClient();
  FakeClient(const FakeClient&) = delete;
  FakeClient& operator=(const FakeClient&) = delete;

  const std::string& Path() const { return path_; }
  // Whether the process has the copy loaded (asks the loader, loads nothing).
  bool IsLoaded() const;

  // The scripting functions; the first use loads the copy for the test.
  int LoadCount();
  std::string AttachString();
  std::string ParamsBlock();
  std::string StartBlock();
  std::string QueryItems();
  int AnswerBufferLength();
  int DetachCount();
  void PushAnswer(const std::string& bytes);
  void FailNextCall(ISC_STATUS code);
  void ScriptError(long sql_code, const std::string& sql_text,
                   std::initializer_list<const char*> server_lines);
  void SetBlobInfoHook(void (*hook)());
  std::vector<std::string> EventNames();

 private:
  void* Symbol(const char* name);

  ScratchFolder folder_;
  std::string path_;
  void* handle_ = nullptr;
};

}  // namespace testsupport
