#pragma once
// What the benchmarks share: timing a program or a piece of our own work in a
// child process of its own (so each side's peak memory is its own), settling
// the disk between measurements, and the minimum and median of the figures.
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Measure {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the child and its threads
  long peakKiB = 0;       // the child's largest resident set
};

// Runs a program with its standard output written into outputFile (inherited
// when empty); stops the benchmark when the program fails.
Measure RunProgram(const std::vector<std::string>& arguments, const std::string& outputFile = {});
// Runs work in a forked child; stops the benchmark when it raises.
Measure RunForked(const std::function<void()>& work);
// Runs a shell command; stops the benchmark when it fails.
void Shell(const std::string& command);
// Wall time of work in this process.
double Seconds(const std::function<void()>& work);
// Processor time this thread spent on work: unlike wall time, it leaves out
// the time the thread waited for a core on a loaded machine.
double ThreadCpuSeconds(const std::function<void()>& work);
// Writes dirty pages out, so that one measurement does not pay for the last.
void SettleDisk();

struct Figures {
  double min = 0;
  double median = 0;
};
Figures Summarize(std::vector<double> values);

// Whether `figure` meets `goal`, a text such as ">= 0.9" or "<= 12".
bool GoalMet(double figure, const std::string& goal);
// "met" or "MISSED", as the benchmarks print beside each goal.
inline const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace bench
