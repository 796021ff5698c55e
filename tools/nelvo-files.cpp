// nelvo-files: carries out one file command by hand and prints the reply the companion would send.
#include "FolderFiles.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

using namespace nelvo;

namespace {

constexpr const char* usage =
    "usage: nelvo-files --root DIR [--writable] [--staging PATH] [COMMAND_JSON]\n"
    "Runs one file command (JSON from the argument or standard input) inside DIR and prints the\n"
    "reply as one line of JSON.\n";

struct Options {
    std::filesystem::path root;
    bool writable = false;
    std::optional<std::filesystem::path> staging;
    std::optional<std::string> commandJson;
};

// Nothing when the arguments do not form a valid call.
std::optional<Options> parseArguments(int argc, char** argv) {
    Options options;
    bool hasRoot = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--root" && hasValue) {
            options.root = argv[++i];
            hasRoot = true;
        } else if (argument == "--staging" && hasValue) {
            options.staging = argv[++i];
        } else if (argument == "--writable") {
            options.writable = true;
        } else if (!argument.starts_with("--") && !options.commandJson) {
            options.commandJson = std::string(argument);
        } else {
            return std::nullopt;
        }
    }
    if (!hasRoot || options.root.empty())
        return std::nullopt;
    return options;
}

FileReply replyFor(const FileCommand& command, const Options& options) {
    CommandCancellation cancellation;
    try {
        const FileResult result = FolderFiles::perform(command, options.root, options.writable,
                                                       options.staging, cancellation);
        return FileReply{.id = command.id, .success = true, .result = result};
    } catch (...) {
        const FileFailure failure = FileFailure::of(std::current_exception());
        return FileReply{.id = command.id, .error = std::string(failure.rawValue())};
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseArguments(argc, argv);
    if (!options) {
        std::cerr << usage;
        return 2;
    }
    const std::string text = options->commandJson
                                 ? *options->commandJson
                                 : std::string(std::istreambuf_iterator<char>(std::cin), {});
    FileCommand command;
    try {
        command = fileCommandFromJson(parseJson(text));
    } catch (const RecordError& error) {
        std::cerr << "nelvo-files: unusable command: " << error.what() << '\n';
        return 2;
    }
    std::cout << encodeJson(toJson(replyFor(command, *options))) << std::endl;
    return 0;
}
