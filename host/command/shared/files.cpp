/*
 * Reads and writes whole files and takes paths apart for messages. Both directions open the file
 * under its nativePath and in binary mode, so bytes pass unchanged, while an error quotes the path
 * as the user gave it.
 */
#include "host/command/shared/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/loader/module_library.h"

namespace plughost::command {

bool isFile(const std::string& path) {
    std::error_code code;
    return std::filesystem::is_regular_file(std::filesystem::path(path), code);
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool readFile(const std::string& path, std::string& text, std::string& error) {
    const std::string native = nativePath(path);
    std::error_code code;
    // Comes before the open because opening a folder for reading can succeed on Linux and fail
    // only at the first read.
    if (std::filesystem::is_directory(std::filesystem::path(native), code)) {
        error = path + " is a folder, not a file";
        return false;
    }
    std::ifstream file(native, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + (std::filesystem::exists(std::filesystem::path(native), code)
                                             ? ""
                                             : ": no such file");
        return false;
    }
    std::ostringstream content;
    // Inserting an empty buffer also sets the stream's fail state, so an empty file looks like a
    // failure here; being at end of file tells it from a real read error.
    if (!(content << file.rdbuf()) && file.peek() != std::ifstream::traits_type::eof()) {
        error = "cannot read " + path;
        return false;
    }
    text = content.str();
    return true;
}

bool writeFile(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream file(nativePath(path), std::ios::binary | std::ios::trunc);
    if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed by hand because buffered bytes may reach the disk only now; the destructor would lose
    // that failure.
    if (file) file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace plughost::command
