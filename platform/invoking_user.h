#pragma once
// The user on whose behalf an elevated copy runs. pkexec starts the copy as
// root and names the user who asked for it in PKEXEC_UID; work that belongs
// to that user (their own desktop files) must be done as them, so that it
// lands in their home and stays theirs.
namespace platform {

// When the process runs as root and PKEXEC_UID names another user, becomes
// that user for the rest of the process (their groups, group and user id;
// HOME set to their home folder). Does nothing otherwise. Raises
// std::runtime_error when the user is unknown or the change fails.
void BecomeInvokingUser();

}  // namespace platform
