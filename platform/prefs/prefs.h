#pragma once
// The typed key-value store that holds everything outliving a run. Each key holds one
// 32-bit int, 32-bit float or text; a read of a missing key or of another type gives the
// default. Reads come from memory; every write is committed to the file at once, so a
// killed process keeps what it wrote. Single-threaded, like the frame loop that uses it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pf {

enum class PrefType : uint8_t { Int, Float, String };
std::string_view prefTypeName(PrefType type);  // "int", "float", "string"

// Alternatives in PrefType order.
using PrefValue = std::variant<int32_t, float, std::string>;

struct PrefEntry {
    std::string key;
    PrefValue value;
    PrefType type() const { return static_cast<PrefType>(value.index()); }
};

class Prefs {
public:
    static constexpr const char* kFileName = "prefs.sqlite3";
    static std::filesystem::path fileIn(const std::filesystem::path& dataDir) { return dataDir / kFileName; }

    // A store that lives only in memory.
    Prefs();
    // Opens (or creates) the store file. A file that can be read but not written (a read-only
    // data directory) is opened read-only: its values are shown, changes last for this run and
    // the first one logs an error. On other failures the store logs an error and keeps its
    // values in memory for this run. A damaged file is moved to <file>.corrupt-N and its intact
    // values start a fresh store; a value whose checksum fails reads as its default, with a warning.
    explicit Prefs(const std::filesystem::path& file);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0) const;
    std::string getString(std::string_view key, std::string_view defaultValue = "") const;

    // A write replaces both the value and its type.
    void setInt(std::string_view key, int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    // The text under a key without copying it; null when missing or of another type. Valid
    // until the next write or delete.
    const std::string* findString(std::string_view key) const;

    bool hasKey(std::string_view key) const;
    // Moves on every write that changes a value and every delete, and is unique among all
    // stores of the process: a reader may keep what it read while the version stays.
    uint64_t version() const { return version_; }
    std::optional<PrefType> typeOf(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Every pref in key order (byte-wise, so case-sensitive).
    std::vector<PrefEntry> entries() const;
    size_t size() const { return cache_.size(); }
    // {"key": {"type": "int", "value": 5}, …}; floats in their shortest form, non-finite
    // ones as the texts "NaN", "Infinity", "-Infinity".
    nlohmann::json toJson() const;
    // toJson as text; bytes that are not UTF-8 show as U+FFFD instead of failing the dump.
    std::string dumpJson(int indent = 2) const;

    // False when the store runs in memory (by choice or after an open failure) or read-only.
    bool persistent() const { return db_ != nullptr && !readOnly_; }
    // The saved values were read, but changes cannot be saved.
    bool readOnly() const { return readOnly_; }
    const std::filesystem::path& file() const { return file_; }

private:
    enum class OpenResult { Ok, Corrupt, Failed };
    enum class OpenMode { ReadWrite, ReadOnly, Immutable };
    OpenResult openFile(OpenMode mode, std::string& why);
    OpenResult load(std::string& why);
    // Gives a store written before checksums one for each value.
    bool migrate(std::string& why);
    // The intact values of a damaged file, and how many rows it held.
    std::vector<std::pair<std::string, PrefValue>> salvage(int& rows) const;
    // True (after one error line per store) when changes cannot reach the file.
    bool unsaved();
    void closeFile();
    bool moveAside(std::string& movedTo);
    void write(std::string_view key, PrefValue value);
    const PrefValue* find(std::string_view key) const;
    void changed();

    std::map<std::string, PrefValue, std::less<>> cache_;
    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    bool readOnly_ = false;
    bool checksummed_ = true;  // the open file's rows carry checksums
    bool unsavedReported_ = false;
    uint64_t version_ = 0;
};

// The current world's store (the runtime registers it with world.setService).
// Fallback (World::serviceOr): an empty in-memory store owned by the world, gone with it.
Prefs& prefs();

}  // namespace pf
