// Runs the real mrvosk binary for program-level tests.
#pragma once

#include <string>

namespace host_test {

struct ProgramResult {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs `env_prefix mrvosk args` through the shell; `tag` names the capture files.
ProgramResult run_mrvosk(const std::string& args, const std::string& tag,
                         const std::string& env_prefix = "");
// A file under the test output directory with the given contents; returns its path.
std::string write_output_file(const std::string& name, const std::string& contents);
std::string output_path(const std::string& name);
std::string read_file(const std::string& path);

}  // namespace host_test
