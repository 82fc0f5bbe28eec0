#pragma once
// Counts the allocations of the whole test program: it replaces the global
// operator new, so a test can show that code under test allocates nothing.
namespace testsupport {

// The number of operator new calls of every thread since the program started.
long AllocationCount();

}  // namespace testsupport
