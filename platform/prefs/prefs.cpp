/*
 * Keeps typed key/value preferences in a memory cache that answers every read, with an SQLite
 * table behind it. Opening a store checks the file, loads its rows into the cache and prepares the
 * write statements; after that a change goes to the table first and then to the cache. If the file
 * cannot be used, the store falls back step by step: read-only access, a fresh file in place of a
 * damaged one, or memory alone. A failed save is logged and the cache still takes the value, so
 * callers see their change for the rest of the run. Changes to the cache after loading also give
 * the store a new version number.
 */
#include "platform/prefs/prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/world.h"
#include "platform/log/log.h"

namespace pf {
namespace {

// Floats are kept as their 32-bit pattern: SQLite turns a NaN into NULL and may fold
// doubles, and a float must read back exactly as it was written.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    "key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL, "  // 'int', 'float' (value = bit pattern), 'string'
    "value NOT NULL)";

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

// Does not report failure to the caller: whatever happens to the file, the object ends up usable
// and the log says what was lost. Each failed attempt is followed by closeFile() and an emptied
// cache, since openFile() can stop with a handle open and load() with half the rows read.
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
        // ReadOnly comes first because it still respects locks and the WAL; Immutable tells SQLite
        // that the file cannot change, so it needs neither locks nor side files. The reason logged
        // is the one from the failed write attempt.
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
    // Only the verdict of the read-write attempt leads here. If that attempt merely failed and the
    // read-only ones failed too, the file is left where it is.
    if (r == OpenResult::Corrupt) {
        std::string movedTo;
        if (!moveAside(movedTo)) {
            log::error(
                "Prefs: {} is unreadable ({}) and could not be moved aside; keeping preferences in memory for this run",
                file_.string(), why);
            return;
        }
        log::error("Prefs: {} was unreadable ({}); moved it to {} and started a fresh store", file_.string(), why,
                   movedTo);
        // The old name is free now, so this creates an empty database. It is tried once; a second
        // failure of any kind leaves the store in memory.
        r = openFile(OpenMode::ReadWrite, why);
        if (r == OpenResult::Ok) return;
        closeFile();
        cache_.clear();
    }
    log::error("Prefs: cannot open {} ({}); keeping preferences in memory for this run, progress cannot be saved",
               file_.string(), why);
}

Prefs::~Prefs() {
    closeFile();
}

// Opens, checks and loads the file, with the cause of a failure in why. On failure it leaves db_
// and any prepared statements as they are, and the caller must run closeFile() before trying
// again.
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
    // SQLite may answer a read-write request for a write-protected file with a read-only handle
    // and still return OK. Reporting Failed here sends the constructor on to its read-only modes.
    if (mode == OpenMode::ReadWrite && sqlite3_db_readonly(db_, "main") == 1) {
        why = "open: the file is read-only";
        return OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 250);

    // Everything is checked before the first write, so a file that is not ours stays as it was.
    sqlite3_stmt* st = nullptr;
    // Opening does not read the file's content, so a file that is no database shows up here at the
    // earliest, as an error code or as a result other than "ok".
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "integrity check");
    rc = sqlite3_step(st);
    // The text belongs to the statement and is gone after finalize, so it is copied first.
    std::string check = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return fail(rc, "integrity check");
    if (check != "ok") {
        std::replace(check.begin(), check.end(), '\n', ' ');  // one log line
        why = "integrity check: " + check;
        return OpenResult::Corrupt;
    }
    // The table is looked up by name first because selecting from a missing table gives the same
    // SQLITE_ERROR as a missing column, and a new, empty file must not count as damaged.
    rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", -1, &st,
                            nullptr);
    if (rc != SQLITE_OK) return fail(rc, "schema");
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc, "schema");
    const bool haveTable = rc == SQLITE_ROW;
    if (haveTable) {
        // A table of this name that does not read as ours is treated like a damaged file.
        rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs LIMIT 0", -1, &st, nullptr);
        sqlite3_finalize(st);
        if (rc != SQLITE_OK) {
            why = std::string("schema: ") + sqlite3_errmsg(db_);
            // SQLITE_ERROR means that the query does not fit the table. Other codes, such as a
            // busy lock, say nothing about the content and must not get the file moved aside.
            return rc == SQLITE_ERROR || isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
        }
    }

    // The read-only modes stop before anything that writes and leave the write statements
    // unprepared. A file without the table counts as an empty store.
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
    // A store can open and read yet refuse every write (WAL's shared memory only readable);
    // find that out now rather than at the first lost value. A busy lock is not a refusal.
    rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_READONLY) return fail(rc, "write check");
    if (rc == SQLITE_OK) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);

    if (OpenResult loaded = load(why); loaded != OpenResult::Ok) return loaded;

    const char* statements[] = {"INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)",
                                "DELETE FROM prefs WHERE key = ?1", "DELETE FROM prefs"};
    // Both arrays run in the same order: statement i is prepared into target i. If one fails,
    // closeFile() finalizes those already made.
    sqlite3_stmt** targets[] = {&upsert_, &remove_, &clear_};
    for (int i = 0; i < 3; ++i) {
        rc = sqlite3_prepare_v3(db_, statements[i], -1, SQLITE_PREPARE_PERSISTENT, targets[i], nullptr);
        if (rc != SQLITE_OK) return fail(rc, "prepare");
    }
    return OpenResult::Ok;
}

// Fills the cache from the table. A row whose type name, storage class and range do not agree is
// skipped with a warning, so one bad value does not cost the others; a read error ends the load
// and may leave the cache partly filled.
Prefs::OpenResult Prefs::load(std::string& why) {
    auto fail = [&](int rc, const char* what) {
        why = std::string(what) + ": " + sqlite3_errmsg(db_);
        return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    };
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "load");
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // Read as bytes with an explicit length, so a key containing a NUL character is not cut
        // short.
        const void* keyBytes = sqlite3_column_blob(st, 0);
        std::string key(keyBytes ? static_cast<const char*>(keyBytes) : "", sqlite3_column_bytes(st, 0));
        const unsigned char* typeText = sqlite3_column_text(st, 1);
        std::string_view type = typeText ? reinterpret_cast<const char*>(typeText) : "";
        int storage = sqlite3_column_type(st, 2);
        sqlite3_int64 n = storage == SQLITE_INTEGER ? sqlite3_column_int64(st, 2) : 0;
        // The range test comes before the narrowing cast: a stored 3000000000 is above INT32_MAX
        // (2147483647) and would otherwise turn into a negative number.
        if (type == "int" && storage == SQLITE_INTEGER && n >= INT32_MIN && n <= INT32_MAX) {
            cache_.insert_or_assign(std::move(key), static_cast<int32_t>(n));
        } else if (type == "float" && storage == SQLITE_INTEGER && n >= 0 && n <= UINT32_MAX) {
            // The reverse of the cast in write(): 1065353216 is 0x3F800000, which reads back as
            // 1.0f.
            cache_.insert_or_assign(std::move(key), std::bit_cast<float>(static_cast<uint32_t>(n)));
        } else if (type == "string" && (storage == SQLITE_TEXT || storage == SQLITE_BLOB)) {
            const void* p = sqlite3_column_blob(st, 2);
            cache_.insert_or_assign(std::move(key),
                                    std::string(p ? static_cast<const char*>(p) : "", sqlite3_column_bytes(st, 2)));
        } else {
            log::warning("Prefs: ignoring stored key \"{}\" with unreadable value of type '{}'", key, type);
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(rc, "load");
    return OpenResult::Ok;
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

// The setters all end here. The new value replaces the old one whatever its type was, so setInt()
// on a string key turns it into an int.
void Prefs::write(std::string_view key, PrefValue value) {
    auto it = cache_.find(key);
    // The needs logic writes every frame; an unchanged value costs no disk write.
    if (it != cache_.end() && sameValue(it->second, value)) return;

    if (db_ && !unsaved()) {
        // SQLITE_STATIC makes SQLite use these buffers without copying them, so key, type and
        // value must stay in place until the bindings are cleared below.
        sqlite3_bind_text64(upsert_, 1, textPtr(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        // The variant's index is cast straight to PrefType, so the enumerators must keep the order
        // of the variant's alternatives.
        std::string_view type = prefTypeName(static_cast<PrefType>(value.index()));
        sqlite3_bind_text64(upsert_, 2, type.data(), type.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (auto* i = std::get_if<int32_t>(&value)) {
            sqlite3_bind_int64(upsert_, 3, *i);
        } else if (auto* f = std::get_if<float>(&value)) {
            // The unsigned pattern widens to a value that is not negative, as load() requires:
            // -0.0f is stored as 2147483648.
            sqlite3_bind_int64(upsert_, 3, std::bit_cast<uint32_t>(*f));
        } else {
            const std::string& s = std::get<std::string>(value);
            sqlite3_bind_text64(upsert_, 3, textPtr(s), s.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        int rc = sqlite3_step(upsert_);
        if (rc != SQLITE_DONE)
            log::error("Prefs: cannot save \"{}\" to {}: {}; the value lasts for this run only", key, file_.string(),
                       sqlite3_errmsg(db_));
        // The statement must be reset before it can be bound again. Clearing the bindings drops
        // the pointers into value before it is moved into the cache.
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
