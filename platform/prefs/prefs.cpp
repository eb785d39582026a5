#include "platform/prefs/prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/core/world.h"
#include "platform/log/log.h"

namespace pf {
namespace {

// Floats are kept as their 32-bit pattern: SQLite turns a NaN into NULL and may fold
// doubles, and a float must read back exactly as it was written. Each row carries a checksum
// of its key, type and value: SQLite checks its pages' structure, not the bytes of a value, so
// without it a damaged byte could change a player's progress unnoticed.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    "key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL, "  // 'int', 'float' (value = bit pattern), 'string'
    "value NOT NULL, "
    "sum INTEGER)";  // rowSum of the other three
// PRAGMA user_version of a store whose rows carry checksums. Stores written before have 0 and
// no sum column; they are given one on their first writable open.
constexpr int kChecksummedVersion = 2;

uint64_t mix64(uint64_t x) {  // splitmix64's finaliser
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// FNV-1a over the row's parts with their lengths, so no two rows share the bytes summed.
int64_t rowSum(std::string_view key, PrefType type, const PrefValue& value) {
    uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&](std::string_view bytes) {
        for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
        for (int shift = 0; shift < 64; shift += 8) h = (h ^ ((bytes.size() >> shift) & 0xff)) * 0x100000001b3ull;
    };
    add(key);
    add(prefTypeName(type));
    std::string bytes;
    if (auto* i = std::get_if<int32_t>(&value))
        bytes = std::to_string(*i);
    else if (auto* f = std::get_if<float>(&value))
        bytes = std::to_string(std::bit_cast<uint32_t>(*f));
    else
        bytes = std::get<std::string>(value);
    add(bytes);
    return std::bit_cast<int64_t>(mix64(h));
}

// One row as stored; nullopt (with the reason) when it is not a value of this store.
struct StoredRow {
    std::string key;
    std::optional<PrefValue> value;
    bool hasSum = false;
    int64_t sum = 0;
};

// Reads columns 0–3 of a `SELECT key, type, value, sum` (or `SELECT *`) row.
StoredRow readRow(sqlite3_stmt* st, bool withSum) {
    StoredRow row;
    const void* keyBytes = sqlite3_column_blob(st, 0);
    row.key.assign(keyBytes ? static_cast<const char*>(keyBytes) : "", sqlite3_column_bytes(st, 0));
    const unsigned char* typeText = sqlite3_column_text(st, 1);
    std::string_view type = typeText ? reinterpret_cast<const char*>(typeText) : "";
    int storage = sqlite3_column_type(st, 2);
    sqlite3_int64 n = storage == SQLITE_INTEGER ? sqlite3_column_int64(st, 2) : 0;
    if (type == "int" && storage == SQLITE_INTEGER && n >= INT32_MIN && n <= INT32_MAX) {
        row.value = static_cast<int32_t>(n);
    } else if (type == "float" && storage == SQLITE_INTEGER && n >= 0 && n <= UINT32_MAX) {
        row.value = std::bit_cast<float>(static_cast<uint32_t>(n));
    } else if (type == "string" && (storage == SQLITE_TEXT || storage == SQLITE_BLOB)) {
        const void* p = sqlite3_column_blob(st, 2);
        row.value = std::string(p ? static_cast<const char*>(p) : "", sqlite3_column_bytes(st, 2));
    }
    if (withSum && sqlite3_column_type(st, 3) == SQLITE_INTEGER) {
        row.hasSum = true;
        row.sum = sqlite3_column_int64(st, 3);
    }
    return row;
}

bool sumMatches(const StoredRow& row) {
    return row.value && row.hasSum && row.sum == rowSum(row.key, static_cast<PrefType>(row.value->index()), *row.value);
}

int userVersion(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return version;
}

// Extended result codes keep the primary code in the low byte, so the mask lets one test cover
// both forms: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11, SQLITE_CORRUPT.
bool isCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Floats are compared by bits, because == would call a NaN different from itself and cause a disk
// write each time, and would call 0.0 and -0.0 equal and lose the change of sign.
bool sameValue(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (auto* fa = std::get_if<float>(&a))
        return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

// SQLite binds a null pointer as SQL NULL whatever the length, so empty texts need a real one.
const char* textPtr(std::string_view s) {
    // A default-constructed string_view has a null data pointer. Bound as NULL it would break the
    // table's NOT NULL rules.
    return s.data() ? s.data() : "";
}

// SQLite URIs take the path percent-encoded.
std::string fileUri(const std::filesystem::path& file) {
    std::string out = "file:";
    // The unsigned char matters: bytes of non-ASCII names would otherwise be negative, which
    // isalnum does not accept. A space becomes %20, and a '?' becomes %3F so that it cannot start
    // the query part early.
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out.push_back(static_cast<char>(c));
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

}  // namespace

// These names are stored in the type column and compared again in load(), so renaming one makes
// existing rows of that type unreadable.
std::string_view prefTypeName(PrefType type) {
    switch (type) {
        case PrefType::Int:
            return "int";
        case PrefType::Float:
            return "float";
        case PrefType::String:
            return "string";
    }
    return "?";
}

// Opens no file, so values live in the cache alone and the store still gets a version of its own.
Prefs::Prefs() {
    changed();
}

Prefs::Prefs(const std::filesystem::path& file) : file_(file) {
    changed();  // no reader sees the store before it is made
    std::string why;
    OpenResult r = openFile(OpenMode::ReadWrite, why);
    if (r == OpenResult::Ok) return;
    closeFile();
    cache_.clear();
    if (r == OpenResult::Failed) {
        // Saved progress that cannot be written is still shown rather than a fresh pet. WAL needs
        // its side files; when they cannot be made, the file is read as it stands.
        std::string whyReadOnly;
        for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::Immutable}) {
            if (openFile(mode, whyReadOnly) == OpenResult::Ok) {
                readOnly_ = true;
                log::error(
                    "Prefs: cannot open {} for writing ({}); showing the saved progress, but progress cannot "
                    "be saved in this run",
                    file_.string(), why);
                return;
            }
            closeFile();
            cache_.clear();
        }
    }
    if (r == OpenResult::Corrupt) {
        int rows = 0;
        auto kept = salvage(rows);
        std::string movedTo;
        if (!moveAside(movedTo)) {
            log::error(
                "Prefs: {} is unreadable ({}) and could not be moved aside; keeping preferences in memory for this run",
                file_.string(), why);
            return;
        }
        log::error(
            "Prefs: {} was damaged ({}); moved it to {} and started a fresh store with the {} of the {} readable "
            "values "
            "that were intact",
            file_.string(), why, movedTo, kept.size(), rows);
        r = openFile(OpenMode::ReadWrite, why);
        if (r == OpenResult::Ok) {
            for (auto& [key, value] : kept) write(key, std::move(value));
            return;
        }
        closeFile();
        cache_.clear();
    }
    log::error("Prefs: cannot open {} ({}); keeping preferences in memory for this run, progress cannot be saved",
               file_.string(), why);
}

Prefs::~Prefs() {
    closeFile();
}

Prefs::OpenResult Prefs::openFile(OpenMode mode, std::string& why) {
    auto fail = [&](int rc, const char* what) {
        why = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    };

    int rc = mode == OpenMode::ReadWrite
                 ? sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
             : mode == OpenMode::ReadOnly ? sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr)
                                          : sqlite3_open_v2((fileUri(file_) + "?immutable=1").c_str(), &db_,
                                                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "open");
    if (mode == OpenMode::ReadWrite && sqlite3_db_readonly(db_, "main") == 1) {
        why = "open: the file is read-only";
        return OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 250);

    // Everything is checked before the first write, so a file that is not ours stays as it was.
    sqlite3_stmt* st = nullptr;
    // The full check, not quick_check: it also compares the key index with the table, and a
    // damaged index would let a write add a second row for a key instead of replacing it.
    rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check(1)", -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "integrity check");
    rc = sqlite3_step(st);
    std::string check = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return fail(rc, "integrity check");
    if (check != "ok") {
        std::replace(check.begin(), check.end(), '\n', ' ');  // one log line
        why = "integrity check: " + check;
        return OpenResult::Corrupt;
    }
    rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", -1, &st,
                            nullptr);
    if (rc != SQLITE_OK) return fail(rc, "schema");
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc, "schema");
    const bool haveTable = rc == SQLITE_ROW;
    checksummed_ = true;
    if (haveTable) {
        // A table of this name that does not read as ours is treated like a damaged file.
        rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs LIMIT 0", -1, &st, nullptr);
        sqlite3_finalize(st);
        if (rc != SQLITE_OK) {
            why = std::string("schema: ") + sqlite3_errmsg(db_);
            return rc == SQLITE_ERROR || isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
        }
        rc = sqlite3_prepare_v2(db_, "SELECT sum FROM prefs LIMIT 0", -1, &st, nullptr);
        sqlite3_finalize(st);
        checksummed_ = rc == SQLITE_OK;
        // A store that had checksums and lost the column has a damaged schema.
        if (!checksummed_ && userVersion(db_) != 0) {
            why = "schema: the checksum column is missing";
            return OpenResult::Corrupt;
        }
    }

    if (mode != OpenMode::ReadWrite) return haveTable ? load(why) : OpenResult::Ok;

    // WAL with NORMAL sync: a commit is in the file as soon as the write returns, so a
    // killed process loses nothing; only a power cut may drop the last commits.
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "journal mode");
    rc = sqlite3_step(st);
    std::string journal = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return fail(rc, "journal mode");
    if (journal != "wal") log::warning("Prefs: {} runs in journal mode '{}' instead of WAL", file_.string(), journal);
    if ((rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return fail(rc, "synchronous");

    if ((rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc, "schema");
    if (!haveTable) {
        rc = sqlite3_exec(db_, fmt::format("PRAGMA user_version={}", kChecksummedVersion).c_str(), nullptr, nullptr,
                          nullptr);
        if (rc != SQLITE_OK) return fail(rc, "schema");
    }
    // A store can open and read yet refuse every write (WAL's shared memory only readable);
    // find that out now rather than at the first lost value. A busy lock is not a refusal.
    rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_READONLY) return fail(rc, "write check");
    if (rc == SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);

    if (OpenResult loaded = load(why); loaded != OpenResult::Ok) return loaded;
    if (!checksummed_ && !migrate(why)) return OpenResult::Failed;

    const char* statements[] = {"INSERT OR REPLACE INTO prefs (key, type, value, sum) VALUES (?1, ?2, ?3, ?4)",
                                "DELETE FROM prefs WHERE key = ?1", "DELETE FROM prefs"};
    sqlite3_stmt** targets[] = {&upsert_, &remove_, &clear_};
    for (int i = 0; i < 3; ++i) {
        rc = sqlite3_prepare_v3(db_, statements[i], -1, SQLITE_PREPARE_PERSISTENT, targets[i], nullptr);
        if (rc != SQLITE_OK) return fail(rc, "prepare");
    }
    return OpenResult::Ok;
}

Prefs::OpenResult Prefs::load(std::string& why) {
    auto fail = [&](int rc, const char* what) {
        why = std::string(what) + ": " + sqlite3_errmsg(db_);
        return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    };
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(
        db_, checksummed_ ? "SELECT key, type, value, sum FROM prefs" : "SELECT key, type, value FROM prefs", -1, &st,
        nullptr);
    if (rc != SQLITE_OK) return fail(rc, "load");
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        StoredRow row = readRow(st, checksummed_);
        if (!row.value) {
            const unsigned char* typeText = sqlite3_column_text(st, 1);
            log::warning("Prefs: ignoring stored key \"{}\" with unreadable value of type '{}'", row.key,
                         typeText ? reinterpret_cast<const char*>(typeText) : "");
        } else if (checksummed_ && !sumMatches(row)) {
            log::warning("Prefs: the stored value of \"{}\" in {} is damaged; it reads as its default", row.key,
                         file_.string());
        } else {
            cache_.insert_or_assign(std::move(row.key), std::move(*row.value));
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(rc, "load");
    return OpenResult::Ok;
}

bool Prefs::migrate(std::string& why) {
    // Every value read is kept and given its checksum, in one transaction: a store is either
    // still as it was or wholly checksummed.
    auto run = [&](const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        why = "adding checksums: " + std::string(sqlite3_errmsg(db_));
        return false;
    };
    if (!run("BEGIN IMMEDIATE")) return false;
    bool ok = run("ALTER TABLE prefs ADD COLUMN sum INTEGER");
    sqlite3_stmt* st = nullptr;
    if (ok && sqlite3_prepare_v2(db_, "UPDATE prefs SET sum = ?2 WHERE key = ?1", -1, &st, nullptr) != SQLITE_OK) {
        why = "adding checksums: " + std::string(sqlite3_errmsg(db_));
        ok = false;
    }
    for (auto it = cache_.begin(); ok && it != cache_.end(); ++it) {
        sqlite3_bind_text64(st, 1, textPtr(it->first), it->first.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int64(st, 2, rowSum(it->first, static_cast<PrefType>(it->second.index()), it->second));
        if (sqlite3_step(st) != SQLITE_DONE) {
            why = "adding checksums: " + std::string(sqlite3_errmsg(db_));
            ok = false;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && run(fmt::format("PRAGMA user_version={}", kChecksummedVersion)) && run("COMMIT");
    if (!ok) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    checksummed_ = true;
    log::info("Prefs: {} now keeps a checksum with each of its {} values", file_.string(), cache_.size());
    return true;
}

namespace {

using Salvaged = std::vector<std::pair<std::string, PrefValue>>;

// The rows of `prefs` that can still be read, by column position (a damaged schema text may
// have renamed a column). Only rows whose checksum holds are kept; a store from before checksums
// has none to check, so its readable rows are kept as they read unless `checkedOnly`.
Salvaged readRows(sqlite3* db, bool checkedOnly, int& rows) {
    Salvaged kept;
    // A scan stops at the first damaged page; one from each end reaches the rows on both sides
    // of it, and each row is then read on its own.
    std::vector<sqlite3_int64> ids;
    for (const char* order :
         {"SELECT rowid FROM prefs ORDER BY rowid", "SELECT rowid FROM prefs ORDER BY rowid DESC"}) {
        sqlite3_stmt* scan = nullptr;
        if (sqlite3_prepare_v2(db, order, -1, &scan, nullptr) == SQLITE_OK)
            while (sqlite3_step(scan) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(scan, 0));
        sqlite3_finalize(scan);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM prefs WHERE rowid = ?1", -1, &st, nullptr) == SQLITE_OK) {
        const int columns = sqlite3_column_count(st);
        const bool withSum = columns == 4;
        const bool legacy = !checkedOnly && columns == 3 && userVersion(db) == 0;
        for (size_t i = 0; (withSum || legacy) && i < ids.size(); ++i) {
            sqlite3_bind_int64(st, 1, ids[i]);
            if (sqlite3_step(st) == SQLITE_ROW) {
                ++rows;
                StoredRow row = readRow(st, withSum);
                if (row.value && (legacy || sumMatches(row)))
                    kept.emplace_back(std::move(row.key), std::move(*row.value));
            }
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    return kept;
}

std::optional<std::string> readBytes(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

bool writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// When the file header or the schema text is what is damaged, SQLite reads nothing at all; the
// rows themselves may be whole. A copy gets the header fields that have only one right value
// and a schema naming each page in turn as the table's; what reads back with its checksum holding
// is kept, so a wrong guess only finds nothing.
Salvaged readRepairedCopy(const std::filesystem::path& file, int& rows) {
    Salvaged best;
    auto bytes = readBytes(file);
    if (!bytes || bytes->size() < 1024) return best;
    std::string& b = *bytes;
    static const char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
    std::copy(kMagic, kMagic + 16, b.begin());
    unsigned pageSize = (static_cast<unsigned char>(b[16]) << 8) | static_cast<unsigned char>(b[17]);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        pageSize = 4096;
        b[16] = 0x10, b[17] = 0;
    }
    b[18] = b[19] = 1;  // the copy is read without its journal
    b[20] = 0, b[21] = 64, b[22] = 32, b[23] = 32;
    const size_t pages = b.size() / pageSize;
    std::filesystem::path copy = file;
    copy += ".salvage";
    std::error_code ec;
    for (size_t root = 2; root <= std::min<size_t>(pages, 16); ++root) {
        if (!writeBytes(copy, b)) break;
        sqlite3* db = nullptr;
        bool ready = sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        ready = ready && sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr) == SQLITE_OK;
        ready = ready && sqlite3_exec(db, "DELETE FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK;
        const std::string insert = fmt::format(
            "INSERT INTO sqlite_schema VALUES ('table', 'prefs', 'prefs', {}, "
            "'CREATE TABLE prefs (key, type, value, sum)')",
            root);
        ready = ready && sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close_v2(db);
        db = nullptr;
        if (ready && sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            int found = 0;
            Salvaged kept = readRows(db, true, found);
            if (kept.size() > best.size()) best = std::move(kept), rows = found;
        }
        sqlite3_close_v2(db);
    }
    std::filesystem::remove(copy, ec);
    std::filesystem::path journal = copy;
    journal += "-journal";
    std::filesystem::remove(journal, ec);
    return best;
}

}  // namespace

std::vector<std::pair<std::string, PrefValue>> Prefs::salvage(int& rows) const {
    // Through a connection of its own, so that nothing is written to the damaged file.
    rows = 0;
    Salvaged kept;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        kept = readRows(db, false, rows);
    sqlite3_close_v2(db);
    if (kept.empty()) kept = readRepairedCopy(file_, rows);
    return kept;
}

// Tells a writer to skip the database. The first call on a read-only store also logs the error,
// and later calls stay silent. Writers depend on it for more than the message, as their statements
// are null in that state.
bool Prefs::unsaved() {
    if (!readOnly_) return false;
    if (!unsavedReported_)
        log::error("Prefs: {} is read-only; this change and every later one last for this run only", file_.string());
    unsavedReported_ = true;
    return true;
}

// Finalizing a null statement does nothing, so this also works after an open that stopped halfway,
// and twice in a row. Pointers are cleared because writers test db_ and the constructor may open
// again.
void Prefs::closeFile() {
    for (sqlite3_stmt** st : {&upsert_, &remove_, &clear_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Expects the database to be closed. It takes the first free name, so prefs.db becomes
// prefs.db.corrupt-1, or -2 if that exists, and earlier damaged copies are kept.
bool Prefs::moveAside(std::string& movedTo) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        fs::path target = file_;
        target += ".corrupt-" + std::to_string(n);
        if (fs::exists(target, ec)) continue;
        fs::rename(file_, target, ec);
        if (ec) return false;
        // The journal files belong to the damaged file; keep them beside it.
        for (const char* suffix : {"-wal", "-shm"}) {
            fs::path side = file_;
            side += suffix;
            if (!fs::exists(side, ec)) continue;
            fs::path sideTarget = target;
            sideTarget += suffix;
            fs::rename(side, sideTarget, ec);
            // A journal file that cannot be moved is deleted, since one left under the old name
            // would be taken as belonging to the fresh database.
            if (ec) fs::remove(side, ec);
        }
        movedTo = target.string();
        return true;
    }
    return false;
}

// The pointer leads into the cache: a later write to the key changes the value behind it, and
// deleting the key ends its life.
const PrefValue* Prefs::find(std::string_view key) const {
    auto it = cache_.find(key);
    return it == cache_.end() ? nullptr : &it->second;
}

void Prefs::changed() {
    // One count for the whole process, so that two stores never show the same version.
    static uint64_t next = 0;
    // For example, two new stores get versions 1 and 2, and the next change to the first gives it
    // 3. A reader can thus notice a change of store as well as a change of value.
    version_ = ++next;
}

// Null means either no such key or a value of another type. The pointer spares the copy that
// getString() makes, but a write that changes the type ends it.
const std::string* Prefs::findString(std::string_view key) const {
    const PrefValue* v = find(key);
    return v ? std::get_if<std::string>(v) : nullptr;
}

// There is no conversion between types: a key holding the float 3.0 gives the default here, just
// as a missing key does. The other getters follow the same rule.
int32_t Prefs::getInt(std::string_view key, int32_t defaultValue) const {
    const PrefValue* v = find(key);
    const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
    return i ? *i : defaultValue;
}

float Prefs::getFloat(std::string_view key, float defaultValue) const {
    const PrefValue* v = find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : defaultValue;
}

std::string Prefs::getString(std::string_view key, std::string_view defaultValue) const {
    const PrefValue* v = find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(defaultValue);
}

void Prefs::setInt(std::string_view key, int32_t value) {
    write(key, value);
}
void Prefs::setFloat(std::string_view key, float value) {
    write(key, value);
}
void Prefs::setString(std::string_view key, std::string_view value) {
    write(key, std::string(value));
}

void Prefs::write(std::string_view key, PrefValue value) {
    auto it = cache_.find(key);
    // The needs logic writes every frame; an unchanged value costs no disk write.
    if (it != cache_.end() && sameValue(it->second, value)) return;

    if (db_ && !unsaved()) {
        sqlite3_bind_text64(upsert_, 1, textPtr(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        std::string_view type = prefTypeName(static_cast<PrefType>(value.index()));
        sqlite3_bind_text64(upsert_, 2, type.data(), type.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (auto* i = std::get_if<int32_t>(&value)) {
            sqlite3_bind_int64(upsert_, 3, *i);
        } else if (auto* f = std::get_if<float>(&value)) {
            sqlite3_bind_int64(upsert_, 3, std::bit_cast<uint32_t>(*f));
        } else {
            const std::string& s = std::get<std::string>(value);
            sqlite3_bind_text64(upsert_, 3, textPtr(s), s.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        sqlite3_bind_int64(upsert_, 4, rowSum(key, static_cast<PrefType>(value.index()), value));
        int rc = sqlite3_step(upsert_);
        if (rc != SQLITE_DONE)
            log::error("Prefs: cannot save \"{}\" to {}: {}; the value lasts for this run only", key, file_.string(),
                       sqlite3_errmsg(db_));
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
    }

    if (it != cache_.end())
        it->second = std::move(value);
    else
        cache_.emplace(std::string(key), std::move(value));
    changed();
}

bool Prefs::hasKey(std::string_view key) const {
    return find(key) != nullptr;
}

// An empty result means that the key is absent.
std::optional<PrefType> Prefs::typeOf(std::string_view key) const {
    const PrefValue* v = find(key);
    if (!v) return std::nullopt;
    return static_cast<PrefType>(v->index());
}

// A key missing from the cache returns early, with no disk access and no new version. If the
// database refuses the delete, the key still disappears for this run.
void Prefs::deleteKey(std::string_view key) {
    auto it = cache_.find(key);
    if (it == cache_.end()) return;
    if (db_ && !unsaved()) {
        sqlite3_bind_text64(remove_, 1, textPtr(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (sqlite3_step(remove_) != SQLITE_DONE)
            log::error("Prefs: cannot delete \"{}\" from {}: {}", key, file_.string(), sqlite3_errmsg(db_));
        sqlite3_reset(remove_);
        sqlite3_clear_bindings(remove_);
    }
    cache_.erase(it);
    changed();
}

// The statement also removes rows that load() skipped. Unlike deleteKey(), this gives a new
// version even when the store was already empty.
void Prefs::deleteAll() {
    if (db_ && !unsaved()) {
        if (sqlite3_step(clear_) != SQLITE_DONE)
            log::error("Prefs: cannot delete all keys from {}: {}", file_.string(), sqlite3_errmsg(db_));
        sqlite3_reset(clear_);
    }
    cache_.clear();
    changed();
}

std::vector<PrefEntry> Prefs::entries() const {
    std::vector<PrefEntry> out;
    out.reserve(cache_.size());
    for (const auto& [key, value] : cache_) out.push_back({key, value});
    return out;
}

// Builds one object per key, such as "coins": {"type": "int", "value": 5}. The type is needed
// because JSON alone would not tell a float from an int, or a NaN from a string.
nlohmann::json Prefs::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : cache_) {
        nlohmann::json v;
        if (auto* i = std::get_if<int32_t>(&value)) {
            v = *i;
        } else if (auto* f = std::get_if<float>(&value)) {
            // JSON has no numbers for NaN and the infinities, so they are written as strings.
            if (std::isnan(*f)) {
                v = "NaN";
            } else if (std::isinf(*f)) {
                v = *f > 0 ? "Infinity" : "-Infinity";
            } else {
                // Through the float's shortest text, so 0.1f dumps as 0.1, not 0.10000000149….
                char buf[32];
                // to_chars writes no terminator, and strtod needs one. The shortest form of a
                // float is well under 32 characters, which leaves room for it.
                auto res = std::to_chars(buf, buf + sizeof buf, *f);
                *res.ptr = '\0';
                v = std::strtod(buf, nullptr);
            }
        } else {
            v = std::get<std::string>(value);
        }
        out[key] = {{"type", prefTypeName(static_cast<PrefType>(value.index()))}, {"value", std::move(v)}};
    }
    return out;
}

std::string Prefs::dumpJson(int indent) const {
    // Stored strings may hold bytes that are not valid UTF-8. The replace handler puts a
    // replacement character there, where the default would throw.
    return toJson().dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Gives the current world's registered store. The fallback uses the default constructor, so
// without a registered store nothing reaches the disk.
Prefs& prefs() {
    return World::current().serviceOr<Prefs>(
        [] { return std::make_unique<Prefs>(); },
        "Prefs: no preference store is registered with the world; using a store in memory");
}

}  // namespace pf
