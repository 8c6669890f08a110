#pragma once
// Fixture paths and zip helpers for the whole-workbook tests.
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace workbook_test {

std::filesystem::path fixture(const std::string& name);   // made by fixtures/make_fixtures.py
std::filesystem::path excelMade(const std::string& name); // saved by Excel itself
std::filesystem::path inside(const QTemporaryDir& folder, const std::string& name);

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

struct ZipEntry {
    std::string name;
    std::string data;
};
void writeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries);

// An entry as the archive stores it: its compressed bytes, method and checksum.
struct StoredEntry {
    std::string bytes;
    int method = 0;
    std::uint32_t crc = 0;
    bool operator==(const StoredEntry&) const = default;
};
std::vector<std::string> entryNames(const std::filesystem::path& file);            // in archive order
std::string entryData(const std::filesystem::path& file, const std::string& name); // uncompressed
std::map<std::string, std::string> entryData(const std::filesystem::path& file);
std::map<std::string, StoredEntry> storedEntries(const std::filesystem::path& file);

// A small package with the given sheets (name, worksheet XML) and optional shared strings and
// calculation chain, laid out as the spreadsheet program lays it out.
struct PackageParts {
    std::vector<std::pair<std::string, std::string>> sheets = {};
    std::string sharedStrings = {}; // no part when empty
    std::string calcChain = {};     // no part when empty
};
std::vector<ZipEntry> package(const PackageParts& parts);

// A worksheet part around the given sheetData content.
std::string worksheet(const std::string& sheetData);

} // namespace workbook_test
