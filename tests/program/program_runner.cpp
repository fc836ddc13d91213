/*
 * Builds one shell command for a run of the program, waits for it and returns its exit code with
 * the captured output. Captures and helper files share the running case's folder, which is made
 * whenever a path in it is asked for. Old captures are removed first, so a run that writes none
 * reads as empty.
 */
#include "program_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

namespace host_test {

std::string case_output_folder() {
    // Needs to be an absolute path, since the command changes folder before it uses paths built
    // from this one.
    std::string folder = VOSK_TEST_OUTPUT;
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        folder += std::string("/") + test->test_suite_name() + "/" + test->name();
    }
    std::filesystem::create_directories(folder);
    return folder;
}

std::string output_path(const std::string& name) {
    return case_output_folder() + "/" + name;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string write_output_file(const std::string& name, const std::string& contents) {
    const std::string path = output_path(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    return path;
}

ProgramResult run_mrvosk(const std::string& args, const std::string& tag,
                         const std::string& env_prefix, const std::string& streams) {
    const std::string out = output_path(tag + ".stdout");
    const std::string err = output_path(tag + ".stderr");
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    std::string redirections = streams;
    for (const auto& [word, path] : {std::pair{"{out}", out}, {"{err}", err}}) {
        // Each search starts from the front again, so the path put in must not contain the word
        // itself.
        for (std::size_t at; (at = redirections.find(word)) != std::string::npos;) {
            redirections.replace(at, std::string_view(word).size(), "'" + path + "'");
        }
    }
    // A command of its own for the cd, so that streams that put the run in the background (and
    // go on beside it) go on in the case's folder too.
    const std::string command = "cd '" + case_output_folder() + "' || exit 120; " + env_prefix +
                                " '" + VOSK_MRVOSK + "' " + args + " " + redirections;
    const int status = std::system(command.c_str());
    ProgramResult result;
    // -1 stands for a shell that did not exit normally.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
}

}  // namespace host_test
