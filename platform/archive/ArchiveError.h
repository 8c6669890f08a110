#pragma once
// Failures of the archive layer, each with the result code that the archiver libraries' common
// interface gives for it (0 is success and never an error).
#include <stdexcept>
#include <string>

namespace platform {

namespace archiver_code {
inline constexpr int success = 0;
inline constexpr int diskFull = 14; // the one code whose meaning callers rely on
inline constexpr int badCommandLine = 0x8001;
inline constexpr int notFound = 0x8002;    // a source item, list file or archive is missing
inline constexpr int cannotRead = 0x8003;  // a source or an archive cannot be read
inline constexpr int cannotWrite = 0x8004; // the archive or an extracted file cannot be written
inline constexpr int unsafeEntry = 0x8005; // an entry would land outside the target folder
} // namespace archiver_code

class ArchiveError : public std::runtime_error {
public:
    ArchiveError(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

} // namespace platform
