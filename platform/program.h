// What the operating system tells about the running program.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The folder that holds the running program, or empty when it cannot be told.
std::string executable_folder();

namespace platform {

// The program's arguments in UTF-8, as main() passes them on: on Windows
// read from the wide command line, whatever the code page; elsewhere the
// bytes given.
class program_arguments {
  public:
    program_arguments(int argc, char** argv);
    int count() const { return static_cast<int>(words_.size()); }
    char** values() { return pointers_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;  // to words_, and a null at the end
};

// The processors the running program may use: those its affinity mask
// allows (taskset, a container's cpuset), no more than its cgroups' CPU
// quota gives; at least 1.
int usable_processors();

// The whole processors a cgroup CPU quota gives, rounded down but at least
// 1; 0 when the quota sets no limit or the text is not a quota.
// cgroup v2 cpu.max: "QUOTA PERIOD" in microseconds, or "max PERIOD".
int cpu_max_processors(std::string_view text);
// cgroup v1: the texts of cpu.cfs_quota_us (-1: no limit) and cpu.cfs_period_us.
int cfs_quota_processors(std::string_view quota, std::string_view period);
// The tightest CPU quota, in whole processors, of a process's cgroups and of
// every cgroup above them, given the texts of its /proc/PID/cgroup and
// /proc/PID/mountinfo: the quota files are read under the mount points
// mountinfo names (cgroup v2 and the v1 cpu controller). 0 when none limits.
int cgroup_quota_processors(std::string_view cgroups, std::string_view mountinfo);

}  // namespace platform
