/*
 * Builds small .xlsx packages for the tests, takes zip files apart again and works out where test
 * files lie. worksheet() wraps rows in a sheet part, package() turns such parts into an ordered
 * list of entries, and writeZip() stores that list, so a test can damage an entry between the last
 * two steps. The reading functions each open the archive anew and copy out what they return, so
 * nothing they hand back depends on an open file. Failures of the zip library surface as
 * std::runtime_error, which keeps them apart from the WorkbookError that the tests expect from the
 * code they examine.
 */
#include "workbook_test_support.h"

#include <zip.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace workbook_test {

namespace {

// Frees the archive without writing anything, so an exception halfway through writeZip() leaves no
// partly written zip behind.
struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipDiscard>;

// An entry has to be closed before its archive goes. readEntry() sees to that by holding the entry
// in a local while its caller holds the archive.
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

Archive openForReading(const std::filesystem::path& file)
{
    int error = 0;
    Archive archive(zip_open(file.c_str(), ZIP_RDONLY, &error));
    if (!archive)
        throw std::runtime_error("cannot open the zip " + file.string());
    return archive;
}

// The size has to match the flags: the uncompressed size with 0, the compressed size with
// ZIP_FL_COMPRESSED. A size of 0 skips the loop and gives an empty string.
std::string readEntry(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_uint64_t size)
{
    std::unique_ptr<zip_file_t, ZipFileClose> entry(zip_fopen_index(archive, index, flags));
    if (!entry)
        throw std::runtime_error("cannot open a zip entry");
    std::string bytes(size, '\0');
    zip_uint64_t done = 0;
    // zip_fread may deliver fewer bytes than asked for, so it is called until the buffer is full.
    while (done < size) {
        const zip_int64_t got = zip_fread(entry.get(), bytes.data() + done, size - done);
        // Zero means that the entry ended before the promised size. It has to count as an error
        // like a negative result, or the loop would never end.
        if (got <= 0)
            throw std::runtime_error("cannot read a zip entry");
        done += static_cast<zip_uint64_t>(got);
    }
    return bytes;
}

// Left open on purpose: package() appends an Override for each further part and then the closing
// Types tag.
const char* const contentTypesHead =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";

// Ends in a slash, so that package() can append the kind of relationship, such as worksheet or
// sharedStrings.
const char* const relationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

} // namespace

// The source directory is set by the build, so the tests find the fixtures whatever folder they
// are started from.
std::filesystem::path fixture(const std::string& name)
{
    return std::filesystem::path(TABULARIX_SOURCE_DIR) / "tests/platform/workbook/fixtures" / name;
}

std::filesystem::path excelMade(const std::string& name)
{
    return std::filesystem::path(TABULARIX_EXCEL_MADE_DIR) / name;
}

// The path is good only as long as the folder object lives, since QTemporaryDir deletes the
// directory when it is destroyed.
std::filesystem::path inside(const QTemporaryDir& folder, const std::string& name)
{
    return std::filesystem::path(folder.path().toStdString()) / name;
}

// Binary mode keeps the bytes as they are; text mode would change line ends on some platforms.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// Replaces a file that already exists. The stream is closed when the function returns, so the file
// can be opened right afterwards.
void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream stream(file, std::ios::binary);
    stream << bytes;
}

// Entries are stored in the order given, and an existing file is replaced. A name that occurs
// twice makes zip_file_add fail, and so throws, because no overwrite flag is passed.
void writeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries)
{
    int error = 0;
    Archive archive(zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive)
        throw std::runtime_error("cannot make the zip " + file.string());
    for (const ZipEntry& entry : entries) {
        // The final 0 leaves the buffer with the caller, and libzip reads it only in zip_close.
        // The data must stay alive until then, which is why the loop takes each entry by
        // reference: a copy made in the loop would be gone too early.
        zip_source_t* source = zip_source_buffer(archive.get(), entry.data.data(), entry.data.size(), 0);
        if (!source || zip_file_add(archive.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("cannot add " + entry.name);
    }
    // This is where the file is written. If it fails, libzip keeps the archive open, and the
    // unique_ptr discards it as the exception leaves.
    if (zip_close(archive.get()) != 0)
        throw std::runtime_error("cannot write the zip " + file.string());
    // A successful zip_close has already freed the archive, so the unique_ptr has to let go of it
    // or it would be freed twice.
    archive.release();
}

std::vector<std::string> entryNames(const std::filesystem::path& file)
{
    Archive archive = openForReading(file);
    std::vector<std::string> names;
    // Goes by index, which is the order in the archive. The raw flag returns the names as stored,
    // without a conversion of their encoding.
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i)
        names.emplace_back(zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    return names;
}

// The map sorts by name, so the archive's order is lost; entryNames() is the one to use for that.
std::map<std::string, std::string> entryData(const std::filesystem::path& file)
{
    Archive archive = openForReading(file);
    std::map<std::string, std::string> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat);
        entries[stat.name] = readEntry(archive.get(), static_cast<zip_uint64_t>(i), 0, stat.size);
    }
    return entries;
}

// Inflates the whole archive to return one entry, which is fine for small test files. A missing
// entry throws, so it can't be mistaken for an empty one.
std::string entryData(const std::filesystem::path& file, const std::string& name)
{
    const auto entries = entryData(file);
    const auto found = entries.find(name);
    if (found == entries.end())
        throw std::runtime_error(file.string() + " has no entry " + name);
    return found->second;
}

// Reads the compressed bytes as they lie in the archive, hence comp_size and not size. Comparing
// these shows whether an entry was carried over untouched: one that was inflated and compressed
// again can hold the same content and still differ here.
std::map<std::string, StoredEntry> storedEntries(const std::filesystem::path& file)
{
    Archive archive = openForReading(file);
    std::map<std::string, StoredEntry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat);
        entries[stat.name] = {readEntry(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED, stat.comp_size),
                              stat.comp_method, stat.crc};
    }
    return entries;
}

// The content is inserted without escaping or checking, so tests can pass malformed rows. An empty
// string gives a sheet without rows.
std::string worksheet(const std::string& sheetData)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           "\r\n"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
           R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
           "<sheetData>" +
           sheetData + "</sheetData></worksheet>";
}

// The order of the result is part of the contract, because tests change entries by position: 0 is
// the content types, 1 the package relationships, 2 the workbook, 3 its relationships, then the
// sheets, the shared strings and the calculation chain.
std::vector<ZipEntry> package(const PackageParts& parts)
{
    std::string contentTypes = contentTypesHead;
    std::string sheets;
    std::string relationships =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\r\n"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    std::vector<ZipEntry> sheetParts;
    for (std::size_t i = 0; i < parts.sheets.size(); ++i) {
        // One number ties the pieces together. The second sheet is number 2 and gets the part
        // worksheets/sheet2.xml, the sheetId 2 and the relationship rId2.
        const std::string number = std::to_string(i + 1);
        // Relative to xl/, as a target in the workbook's relationships has to be. The content
        // types need /xl/ in front and the zip entry xl/.
        const std::string part = "worksheets/sheet" + number + ".xml";
        contentTypes +=
            R"(<Override PartName="/xl/)" + part +
            R"(" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
        // The name is put into the attribute as it is, so it must not contain quotes, & or <.
        sheets += R"(<sheet name=")" + parts.sheets[i].first + R"(" sheetId=")" + number + R"(" r:id="rId)" + number +
                  R"("/>)";
        relationships += R"(<Relationship Id="rId)" + number + R"(" Type=")" + relationshipType +
                         R"(worksheet" Target=")" + part + R"("/>)";
        sheetParts.push_back({"xl/" + part, parts.sheets[i].second});
    }
    if (!parts.sharedStrings.empty()) {
        contentTypes +=
            R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)";
        // The ids 100 and 101 stay clear of those of the sheets, which count up from 1, as long as
        // there are fewer than 100 sheets. The std::string is needed because two character
        // pointers can't be joined with +.
        relationships += std::string(R"(<Relationship Id="rId100" Type=")") + relationshipType +
                         R"(sharedStrings" Target="sharedStrings.xml"/>)";
    }
    if (!parts.calcChain.empty()) {
        contentTypes +=
            R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>)";
        relationships += std::string(R"(<Relationship Id="rId101" Type=")") + relationshipType +
                         R"(calcChain" Target="calcChain.xml"/>)";
    }
    contentTypes += "</Types>";
    relationships += "</Relationships>";

    std::vector<ZipEntry> entries = {
        {"[Content_Types].xml", contentTypes},
        {"_rels/.rels", R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                        "\r\n"
                        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                        R"(<Relationship Id="rId1" Type=")" +
                            std::string(relationshipType) +
                            R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         "\r\n"
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)" +
             sheets + R"(</sheets><calcPr calcId="191029"/></workbook>)"},
        {"xl/_rels/workbook.xml.rels", relationships},
    };
    // The optional parts come after the sheets, so pop_back() on the result removes the last one
    // given, or the last sheet if there is none.
    entries.insert(entries.end(), sheetParts.begin(), sheetParts.end());
    if (!parts.sharedStrings.empty())
        entries.push_back({"xl/sharedStrings.xml", parts.sharedStrings});
    if (!parts.calcChain.empty())
        entries.push_back({"xl/calcChain.xml", parts.calcChain});
    return entries;
}

} // namespace workbook_test
