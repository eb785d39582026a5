/*
 * Checks a typed key-value store kept in an SQLite file: what its getters return, what reaches the
 * disk, and how it copes with a file that is damaged, foreign or cannot be written. Most tests
 * write through one Prefs in an inner scope and then open a second on the same path, so that the
 * values checked come from the file and not from memory. Damage is done between the two opens, by
 * rewriting bytes or running raw SQL. A log capture is set up before the open under test, because
 * problems found while loading show up as log lines that the tests count.
 */
#include "platform/prefs/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "tests/support/child.h"

namespace fs = std::filesystem;
using pf::Prefs;
using pf::PrefType;

namespace {

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, with no error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole file. The stream closes on return, so a store opened next sees all the bytes.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Counts lines, not occurrences, and only those of exactly the given level: an error is not found
// when asking for warnings.
int countLines(const pf::log::Capture& cap, pf::log::Level level, std::string_view fragment) {
    int n = 0;
    for (const auto& l : cap.lines()) n += l.level == level && l.text.find(fragment) != std::string::npos;
    return n;
}

// Works on the file behind the store's back, to make rows that Prefs itself would not write. A
// failed open ends only this helper, not the calling test, because ASSERT returns from the
// function it stands in.
void execSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/prefs-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        file = Prefs::fileIn(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    fs::path file;
};

}  // namespace

TEST_F(PrefsTest, ReadsGiveTheDefaultForMissingKeysAndOtherTypes) {
    Prefs p(file);
    ASSERT_TRUE(p.persistent());
    p.setInt("n", 5);
    p.setFloat("f", 2.5f);
    p.setString("s", "text");

    // One row per key: what each of the three getters must return for it. Only the getter that
    // matches the stored type sees the value.
    struct Case {
        const char* key;
        int32_t asInt;
        float asFloat;
        const char* asString;
    };
    // Defaults passed are 7, 7.5 and "d"; a key of another type reads as those.
    const Case cases[] = {
        {"n", 5, 7.5f, "d"},       {"f", 7, 2.5f, "d"}, {"s", 7, 7.5f, "text"},
        {"missing", 7, 7.5f, "d"}, {"N", 7, 7.5f, "d"},  // keys are case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(p.getInt(c.key, 7), c.asInt);
        EXPECT_EQ(p.getFloat(c.key, 7.5f), c.asFloat);
        EXPECT_EQ(p.getString(c.key, "d"), c.asString);
    }
    // Without a default argument a missing key reads as 0, 0.0 or the empty text. The last check
    // shows the same for a key that holds an int: 5 is not turned into "5".
    EXPECT_EQ(p.getInt("missing"), 0);
    EXPECT_EQ(p.getFloat("missing"), 0.0f);
    EXPECT_EQ(p.getString("missing"), "");
    EXPECT_EQ(p.getString("n"), "");
}

TEST_F(PrefsTest, WriteReplacesTypeAndSurvivesReopen) {
    {
        Prefs p(file);
        p.setInt("k", 3);
        p.setString("k", "three");
        // The int 3 is gone once the text is written: a key holds one value of one type.
        EXPECT_EQ(p.getInt("k", -1), -1);
        p.setFloat("g", 1.0f);
        p.setInt("g", 1);
        p.setString("h", "x");
        p.setFloat("h", 0.5f);
    }
    Prefs p(file);
    EXPECT_EQ(p.typeOf("k"), PrefType::String);
    EXPECT_EQ(p.getString("k"), "three");
    EXPECT_EQ(p.getInt("k", -1), -1);
    EXPECT_EQ(p.typeOf("g"), PrefType::Int);
    // An int 1 is not converted to 1.0f; asking with the wrong type gives the default, here -1.
    EXPECT_EQ(p.getFloat("g", -1), -1);
    EXPECT_EQ(p.typeOf("h"), PrefType::Float);
    EXPECT_EQ(p.getFloat("h"), 0.5f);
    // Six writes to three keys. A rewrite with another type must replace the row and not add one.
    EXPECT_EQ(p.size(), 3u);
}

TEST_F(PrefsTest, DeletionPersistsInFileAndWorksInMemory) {
    // Run on a store in memory and on one with a file, so both must behave alike. It leaves two
    // keys, ChatValue_0 and Sound, which the reopened file is checked for.
    auto fill = [](Prefs& p) {
        p.setInt("ChatKey_0", 1);
        p.setString("ChatValue_0", "a");
        p.setFloat("Sound", 1);
        EXPECT_TRUE(p.hasKey("ChatKey_0"));
        EXPECT_FALSE(p.hasKey("chatkey_0"));
        p.deleteKey("ChatKey_0");
        // Deleting a key that does not exist must do nothing.
        p.deleteKey("never written");
        EXPECT_FALSE(p.hasKey("ChatKey_0"));
        EXPECT_EQ(p.getInt("ChatKey_0", 9), 9);
        EXPECT_TRUE(p.hasKey("ChatValue_0"));
    };
    Prefs memory;
    fill(memory);
    EXPECT_FALSE(memory.persistent());
    {
        Prefs p(file);
        fill(p);
    }
    {
        Prefs p(file);
        EXPECT_FALSE(p.hasKey("ChatKey_0"));
        EXPECT_EQ(p.getString("ChatValue_0"), "a");
        EXPECT_EQ(p.size(), 2u);
        p.deleteAll();
        EXPECT_EQ(p.size(), 0u);
        // Written after deleteAll, so the reopened store holding just this key proves both that
        // the deletion reached the file and that the store stayed usable.
        p.setInt("after", 1);
    }
    Prefs p(file);
    ASSERT_EQ(p.entries().size(), 1u);
    EXPECT_EQ(p.entries()[0].key, "after");
}

TEST_F(PrefsTest, KilledWriterLosesNothing) {
    testing_support::ChildGuard guard(fork());
    const pid_t child = guard.pid();
    ASSERT_GE(child, 0);
    // The child has a copy of the test process. It must end inside this block, or it would go on
    // to run the parent's checks and the remaining tests.
    if (child == 0) {
        pf::log::setEcho(false);
        auto* p = new Prefs(file);  // never closed: the process dies holding it
        p->setInt("GameCoins", 321);
        p->setString("SleepTime", "638000000000000000");
        p->setFloat("PuzzleMusicVolume", 0.25f);
        p->setInt("GameCoins", 322);
        // SIGKILL cannot be caught, so no destructor or exit handler gets to flush anything.
        // Whatever the parent reads was already written by the set calls.
        raise(SIGKILL);
        _exit(1);
    }
    // Death by a signal is reported as 1000 plus its number. This tells the intended kill from a
    // child that failed earlier or reached _exit(1).
    ASSERT_EQ(testing_support::exitCode(guard.wait()), 1000 + SIGKILL);
    // Still in the log, not checkpointed: reading it back proves the commit was at once.
    fs::path wal = file;
    wal += "-wal";
    EXPECT_TRUE(fs::exists(wal));

    Prefs p(file);
    ASSERT_TRUE(p.persistent());
    // 322 and not 321: the last of the two writes counts, even though the process died right after
    // it.
    EXPECT_EQ(p.getInt("GameCoins"), 322);
    EXPECT_EQ(p.getString("SleepTime"), "638000000000000000");
    EXPECT_EQ(p.getFloat("PuzzleMusicVolume"), 0.25f);
}

TEST_F(PrefsTest, KeysAndTextsAreStoredVerbatim) {
    using namespace std::string_literals;
    // Texts that would break SQL built by pasting strings, wildcards and a parameter marker, keys
    // differing only in case or a trailing space, and one with a NUL inside. The s suffix keeps
    // that key whole; a plain literal would end at "nul".
    const std::string keys[] = {
        "it's",
        "say \"hi\"",
        "'; DROP TABLE prefs; --",
        "Robert'); DELETE FROM prefs WHERE ('1'='1",
        "100%_done",
        "?1",
        "",
        "猫の名前",
        "nul\0inside"s,
        "Key",
        "key",
        "KEY",
        "trailing space ",
    };
    {
        Prefs p(file);
        // Values start at 1 so that no key is expected to hold 0, which is also what a missing key
        // reads as.
        for (size_t i = 0; i < std::size(keys); ++i) p.setInt(keys[i], static_cast<int32_t>(i) + 1);
        p.setString("sql value", "x'); DELETE FROM prefs; --");
        p.setString("empty value", "");
    }
    Prefs p(file);
    for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(p.getInt(keys[i]), static_cast<int32_t>(i) + 1) << i;
    EXPECT_EQ(p.getString("sql value"), "x'); DELETE FROM prefs; --");
    EXPECT_TRUE(p.hasKey("empty value"));
    EXPECT_EQ(p.typeOf("empty value"), PrefType::String);
    // Thirteen keys plus the two texts make 15. Fewer would mean that two keys were merged, for
    // example by ignoring case.
    EXPECT_EQ(p.size(), std::size(keys) + 2);
    // The key with the NUL must not have been cut off at it.
    EXPECT_FALSE(p.hasKey("nul"));
}

TEST_F(PrefsTest, NumbersReadBackBitExactAfterReopen) {
    // Kept as bit patterns because comparing floats would hide errors: NaN is unequal to itself,
    // and -0.0f equals 0.0f.
    const uint32_t floatBits[] = {
        std::bit_cast<uint32_t>(0.1f),
        std::bit_cast<uint32_t>(-0.0f),
        std::bit_cast<uint32_t>(std::numeric_limits<float>::denorm_min()),
        std::bit_cast<uint32_t>(std::numeric_limits<float>::max()),
        std::bit_cast<uint32_t>(-std::numeric_limits<float>::infinity()),
        0x7fc12345u,  // NaN with a payload
        0xffffffffu,  // negative NaN, all bits set
    };
    const int32_t ints[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), -1, 0};
    {
        Prefs p(file);
        for (size_t i = 0; i < std::size(floatBits); ++i)
            p.setFloat("f" + std::to_string(i), std::bit_cast<float>(floatBits[i]));
        for (size_t i = 0; i < std::size(ints); ++i) p.setInt("i" + std::to_string(i), ints[i]);
    }
    Prefs p(file);
    // The default 99 is in neither list, so a value lost on the way cannot pass for a stored one.
    for (size_t i = 0; i < std::size(floatBits); ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(p.getFloat("f" + std::to_string(i), 99)), floatBits[i]) << i;
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(p.getInt("i" + std::to_string(i), 99), ints[i]);
}

TEST_F(PrefsTest, UnreadableFileIsMovedAsideAndStoreStartsFreshWithWhatWasIntact) {
    struct Case {
        const char* name;
        // Leaves a damaged file at the path it is given. It runs in a fresh directory for each
        // case.
        std::function<void(const fs::path&)> damage;
        // Values of the damaged file that the fresh store keeps: every one on an undamaged page.
        size_t fewest, most;
    };
    const Case cases[] = {
        {"not a database", [](const fs::path& f) { writeFile(f, std::string(4096, 'x')); }, 0, 0},
        {"damaged page",
         [](const fs::path& f) {
             {
                 // 400 texts of 200 bytes are about 80,000 bytes, enough to spread over many
                 // pages. The scope closes the store first, so that SQLite moves its log into the
                 // main file that is read next.
                 Prefs p(f);
                 for (int i = 0; i < 400; ++i) p.setString("k" + std::to_string(i), std::string(200, 'v'));
             }
             std::string bytes = readFile(f);
             ASSERT_GT(bytes.size(), 4u * 4096);
             // Overwrites bytes 8192 to 16383, which are the third and fourth page at 4096 bytes
             // each. The first page is left alone, so the rest can still be found.
             std::fill(bytes.begin() + 2 * 4096, bytes.begin() + 4 * 4096, '\xff');
             writeFile(f, bytes);
         },
         340, 398},
        {"someone else's table",
         [](const fs::path& f) { execSql(f, "CREATE TABLE prefs (a, b); INSERT INTO prefs VALUES (1, 2);"); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also removes files set aside by the previous case, so the numbering starts at 1 again.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.damage(file);
        // Taken before the store opens, since opening moves the file away. The copy set aside must
        // match this exactly.
        const std::string damaged = readFile(file);
        fs::path aside = file;
        aside += ".corrupt-1";

        pf::log::Capture cap;
        size_t survivors = 0;
        {
            Prefs p(file);
            EXPECT_TRUE(p.persistent());
            EXPECT_GE(p.size(), c.fewest);
            EXPECT_LE(p.size(), c.most);
            survivors = p.size();
            // Whatever was rescued has to be whole: a key may be missing, but its text may not be
            // altered. The other two cases rescue nothing and skip the loop.
            for (const auto& e : p.entries()) EXPECT_EQ(std::get<std::string>(e.value), std::string(200, 'v')) << e.key;
            p.setInt("fresh", 1);
        }
        EXPECT_EQ(countLines(cap, pf::log::Level::Error, aside.string()), 1);
        // Compared inside EXPECT_TRUE, so a failure prints the short message and not two binary
        // files.
        EXPECT_TRUE(readFile(aside) == damaged) << "moved file differs";
        EXPECT_EQ(Prefs(file).getInt("fresh"), 1);
        // The rescued values were written to the new file and not just held in memory; the extra
        // one is "fresh".
        EXPECT_EQ(Prefs(file).size(), survivors + 1);

        // A second damaged file goes beside the first instead of over it.
        writeFile(file, "garbage again, long enough to be read as a header......................................");
        // The first .corrupt-1 is still there, so this file has to take the next free number.
        Prefs again(file);
        fs::path second = file;
        second += ".corrupt-2";
        EXPECT_TRUE(fs::exists(second));
        EXPECT_TRUE(readFile(aside) == damaged) << "moved file differs";
    }
}

TEST_F(PrefsTest, UnopenableLocationFallsBackToMemory) {
    // A regular file where a directory is needed. Creating "sub" beneath it fails for any user,
    // root included.
    writeFile(dir / "plain-file", "x");
    fs::path bad = Prefs::fileIn(dir / "plain-file" / "sub");
    pf::log::Capture cap;
    Prefs p(bad);
    EXPECT_FALSE(p.persistent());
    EXPECT_EQ(countLines(cap, pf::log::Level::Error, "keeping preferences in memory"), 1);
    // The fallback store still works for the run, and the blocking file is left untouched below.
    p.setInt("HungerValue", 42);
    EXPECT_EQ(p.getInt("HungerValue", 80), 42);
    EXPECT_EQ(readFile(dir / "plain-file"), "x");
}

TEST_F(PrefsTest, UnreadableRowsAreSkippedWithAWarning) {
    {
        Prefs p(file);
        p.setInt("good", 1);
    }
    // Three rows that cannot be read: a text stored as an int, 2^32, which does not fit an
    // int32_t, and a type name the store does not know. Each costs one warning and leaves the good
    // row readable.
    execSql(file,
            "INSERT INTO prefs (key, type, value) VALUES ('wrong storage', 'int', 'text');"
            "INSERT INTO prefs (key, type, value) VALUES ('too big', 'int', 4294967296);"
            "INSERT INTO prefs (key, type, value) VALUES ('odd type', 'bool', 1);");
    pf::log::Capture cap;
    Prefs p(file);
    EXPECT_TRUE(p.persistent());
    EXPECT_EQ(p.size(), 1u);
    EXPECT_EQ(p.getInt("good"), 1);
    EXPECT_EQ(countLines(cap, pf::log::Level::Warning, "ignoring stored key"), 3);
    // A skipped key can be written again.
    p.setInt("too big", 5);
    // A second store opened while p is still open sees the 5, so the write replaced the bad row in
    // the file at once.
    EXPECT_EQ(Prefs(file).getInt("too big"), 5);
}

TEST_F(PrefsTest, JsonDumpShowsTypesAndShortValues) {
    Prefs p;
    p.setInt("b", -3);
    p.setFloat("a", 0.1f);
    // JSON has no NaN or infinity, so the dump has to write them as strings, still marked as
    // floats.
    p.setFloat("nan", std::nanf(""));
    p.setFloat("inf", -std::numeric_limits<float>::infinity());
    p.setString("c", "hi");
    // Not valid UTF-8. The dump must get past it: if it threw, none of the checks below would run.
    p.setString("bad utf8", "\xff\xfe");
    // An indent of -1 gives compact output, which the fragments below rely on: they contain no
    // spaces.
    std::string text = p.dumpJson(-1);
    // Shows 0.1 as a float's shortest form. Widened to double first, it would print as
    // 0.10000000149011612.
    EXPECT_NE(text.find(R"("a":{"type":"float","value":0.1})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("b":{"type":"int","value":-3})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("c":{"type":"string","value":"hi"})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("nan":{"type":"float","value":"NaN"})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("inf":{"type":"float","value":"-Infinity"})"), std::string::npos) << text;
    // "b" was set first, so the dump is ordered by key and not by time of writing.
    EXPECT_LT(text.find("\"a\""), text.find("\"b\""));
}

// pf::prefs() finds the store through the current world. The store is declared outside the block,
// so it outlives the world that points to it.
TEST(PrefsService, ReachedThroughTheCurrentWorld) {
    Prefs store;
    {
        pf::World world;
        world.setService(&store);
        pf::prefs().setInt("CurrentDog", 2);
        EXPECT_EQ(store.getInt("CurrentDog"), 2);
    }
    pf::World bare;
    pf::log::Capture cap;
    // With no store set, the call still returns something that keeps values, so callers need no
    // check. Two uses after the first world is gone log the error once, and nothing leaks into the
    // earlier store.
    pf::prefs().setInt("x", 1);
    EXPECT_EQ(pf::prefs().getInt("x"), 1);
    EXPECT_EQ(countLines(cap, pf::log::Level::Error, "no preference store"), 1);
    EXPECT_FALSE(store.hasKey("x"));
}

// As root every file is writable, so the read-only data directory is made from what WAL needs
// beside the file: a directory where a side file would go cannot be created or opened either.
TEST_F(PrefsTest, SavedProgressThatCannotBeWrittenIsShownReadOnly) {
    // Either side file alone, and both together, must lead to the same read-only state.
    const std::vector<std::vector<const char*>> blocked = {{"-wal"}, {"-shm"}, {"-wal", "-shm"}};
    for (const auto& sides : blocked) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            Prefs p(file);
            p.setInt("HungerValue", 42);
            p.setString("HappyTime", "638000000000000000");
        }
        // Possible because the store above was closed, which removes SQLite's side files and frees
        // their names.
        for (const char* side : sides) fs::create_directory(fs::path(file.string() + side));
        const std::string what = sides.size() == 2 ? "both side files" : sides[0];
        const std::string saved = readFile(file);
        pf::log::Capture cap;
        Prefs p(file);
        // The default is 80, so 42 can only come from the file.
        EXPECT_EQ(p.getInt("HungerValue", 80), 42) << what;
        EXPECT_EQ(p.getString("HappyTime"), "638000000000000000") << what;
        EXPECT_TRUE(p.readOnly()) << what;
        EXPECT_FALSE(p.persistent()) << what;
        EXPECT_EQ(countLines(cap, pf::log::Level::Error, "progress cannot be saved"), 1) << what;

        // Four changes in a row must give one error, not four.
        p.setInt("HungerValue", 50);
        p.setInt("HungerValue", 51);
        p.deleteKey("HappyTime");
        p.deleteAll();
        EXPECT_EQ(countLines(cap, pf::log::Level::Error, "is read-only"), 1) << "once per store: " << what;
        // Changes still take effect in memory for the current run, while the file stays byte for
        // byte the same.
        p.setInt("SleepValue", 7);
        EXPECT_EQ(p.getInt("SleepValue"), 7) << "kept for the run: " << what;
        EXPECT_TRUE(readFile(file) == saved) << what;
    }
    // Clears what the last round left in the way. The store then opens for writing again and still
    // has 42: neither the 51 nor the deleteAll reached the file.
    for (const char* side : {"-wal", "-shm"}) fs::remove_all(fs::path(file.string() + side));
    Prefs again(file);
    EXPECT_TRUE(again.persistent());
    EXPECT_EQ(again.getInt("HungerValue", 80), 42);
}

TEST_F(PrefsTest, AStoredKeyCannotForgeLogLines) {
    {
        Prefs p(file);
        p.setInt("good", 1);
    }
    // The key holds a real line feed and carriage return, and its unknown type makes the store log
    // it. Written out raw, it would start a new line that looks like an error entry.
    execSql(file, "INSERT INTO prefs (key, type, value) VALUES ('x\n[error] forged\r', 'bool', 1);");
    pf::log::Capture cap;
    Prefs p(file);
    // The log must show the two characters as the escapes \n and \r, on the same line.
    ASSERT_EQ(countLines(cap, pf::log::Level::Warning, "ignoring stored key \"x\\n[error] forged\\r\""), 1);
    for (const auto& line : cap.lines()) {
        EXPECT_EQ(line.text.find_first_of("\r\n"), std::string::npos) << line.text;
    }
}

TEST(PrefsVersion, MovesOnEveryChangeAndDiffersBetweenStores) {
    Prefs p;
    p.setInt("HungerValue", 80);
    p.setString("HungerEatTime", "100");
    struct Step {
        const char* what;
        std::function<void()> apply;
        bool moves;
    };
    // The steps build on each other, so their order matters: the 79 written as an int is what the
    // float step compares with, and SleepValue has to exist before it is deleted.
    const Step steps[] = {
        {"the same int again", [&] { p.setInt("HungerValue", 80); }, false},
        {"the same text again", [&] { p.setString("HungerEatTime", "100"); }, false},
        {"a new int", [&] { p.setInt("HungerValue", 79); }, true},
        {"the same number as a float", [&] { p.setFloat("HungerValue", 79); }, true},
        {"a new text", [&] { p.setString("HungerEatTime", "160"); }, true},
        {"a new key", [&] { p.setInt("SleepValue", 1); }, true},
        {"a missing key deleted", [&] { p.deleteKey("never written"); }, false},
        {"a key deleted", [&] { p.deleteKey("SleepValue"); }, true},
        {"everything deleted", [&] { p.deleteAll(); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const uint64_t before = p.version();
        s.apply();
        // Only asks whether the number moved, not which way or by how much. A write that changes
        // nothing must leave it alone, while 79 as a float counts as a change because the type
        // differs.
        EXPECT_EQ(p.version() != before, s.moves);
    }
    // A reader that keeps a value by version cannot mistake one store for another.
    Prefs a, b;
    // Both stores are new and empty, yet their versions differ. Neither starts at 0, so a reader
    // can use 0 for "nothing read yet".
    EXPECT_NE(a.version(), b.version());
    EXPECT_NE(a.version(), 0u);
}

TEST(PrefsVersion, FindStringReadsTextsOnly) {
    Prefs p;
    p.setString("SleepTime", "42");
    p.setInt("SleepValue", 42);
    // A null pointer stands for both a missing key and one of another type, so the caller can tell
    // these from a text that is there.
    ASSERT_NE(p.findString("SleepTime"), nullptr);
    EXPECT_EQ(*p.findString("SleepTime"), "42");
    EXPECT_EQ(p.findString("SleepValue"), nullptr);
    EXPECT_EQ(p.findString("missing"), nullptr);
}

namespace {

// Tally over many damaged opens. Each open adds to exactly one of intact, reported, silent and
// changed; lostAll is a part of reported.
struct Damage {
    int intact = 0, reported = 0, silent = 0, changed = 0;
    int lostAll = 0;  // reported, with nothing left (a header or schema beyond repair)
    // Offsets of the flipped bytes whose damage went unnoticed or altered a value, for the failure
    // message.
    std::vector<size_t> badAt;
};

bool sameEntry(const pf::PrefEntry& a, const pf::PrefEntry& b) {
    // The variant's index is its type, so an int 1 and a float 1 differ. Floats are then compared
    // by bits, as NaN would never equal itself.
    if (a.key != b.key || a.value.index() != b.value.index()) return false;
    if (a.type() == PrefType::Float)
        return std::bit_cast<uint32_t>(std::get<float>(a.value)) == std::bit_cast<uint32_t>(std::get<float>(b.value));
    return a.value == b.value;
}

// Opens a copy of `bytes` with one bit of byte `at` flipped, and compares what it reads with
// `expected`: values may be missing (with a warning), never different.
void openDamaged(const fs::path& dir, const std::string& bytes, size_t at, const std::vector<pf::PrefEntry>& expected,
                 Damage& out) {
    // Starts from nothing, so that side files and files set aside by the previous offset cannot
    // affect this one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string damaged = bytes;
    // One bit per byte, moving with the offset: at byte 13 it is bit 13 % 8 = 5, so the byte is
    // XORed with 32. The byte always changes.
    damaged[at] = static_cast<char>(damaged[at] ^ (1 << (at % 8)));
    writeFile(Prefs::fileIn(dir), damaged);
    pf::log::Capture cap;
    Prefs p(Prefs::fileIn(dir));
    bool warned = false;
    for (const auto& l : cap.lines()) warned |= l.level >= pf::log::Level::Warning;
    const auto got = p.entries();
    bool changed = false;
    for (const auto& e : got) {
        auto it =
            std::find_if(expected.begin(), expected.end(), [&](const pf::PrefEntry& x) { return x.key == e.key; });
        // A key that was never stored counts as changed too, for example when the flip hit the
        // key's text.
        changed |= it == expected.end() || !sameEntry(*it, e);
    }
    // The order of the tests matters. A wrong value is the worst result and wins over any warning.
    // Then a full set counts as intact, even if something was logged, and only a loss is judged by
    // whether it was reported.
    if (changed) {
        ++out.changed;
        out.badAt.push_back(at);
    } else if (got.size() == expected.size()) {
        ++out.intact;
    } else if (warned) {
        ++out.reported;
        out.lostAll += got.empty();
    } else {
        ++out.silent;
        out.badAt.push_back(at);
    }
}

}  // namespace

// Every byte of a small store, changed one at a time: each change is either harmless or reported,
// and a reported one costs at most the values it touched.
TEST_F(PrefsTest, EveryDamagedByteIsHarmlessOrReported) {
    {
        Prefs p(file);
        p.setInt("GameCoins", 1250);
        p.setInt("CurrentDog", 2);
        p.setInt("HungerValue", 80);
        p.setFloat("MusicVolume", 0.75f);
        p.setFloat("SoundVolume", 1.0f);
        p.setString("SleepTime", "638000000000000000");
        p.setString("PlayerName", "Rex");
        p.setString("ClothesOwned", "0,3,5,8");
    }
    // Read after the block has closed the store, so the main file holds all eight values and no
    // log is needed beside it.
    const std::string bytes = readFile(file);
    const auto expected = Prefs(file).entries();
    ASSERT_EQ(expected.size(), 8u);
    pf::log::setEcho(false);
    // Twelve thousand opens: in memory where the system offers it, so that syncs cost nothing.
    char pattern[] = "/dev/shm/prefs-flip-XXXXXX";
    // mkdtemp runs only if /dev/shm exists; if either fails, a folder in the test's own directory
    // is used.
    const fs::path flips = fs::is_directory("/dev/shm") && mkdtemp(pattern) ? fs::path(pattern) : dir / "flip";
    Damage d;
    // Passes a subfolder because openDamaged deletes the directory it is given, and the temporary
    // root should last until the loop ends.
    for (size_t at = 0; at < bytes.size(); ++at) openDamaged(flips / "store", bytes, at, expected, d);
    fs::remove_all(flips);
    EXPECT_EQ(d.silent, 0);
    EXPECT_EQ(d.changed, 0);
    if (!d.badAt.empty()) ADD_FAILURE() << "first bad change at byte " << d.badAt[0];
    // Guards the test itself: if no flip were ever reported, the zeros above would prove little.
    EXPECT_GT(d.reported, 0);
    // Reported damage costs only the values it touched, even in the file header or the schema
    // text, where SQLite itself reads nothing; a few bytes (the first page's own structure) are
    // beyond repair.
    EXPECT_LT(d.lostAll, d.reported / 10);
    std::cout << bytes.size() << " bytes: " << d.intact << " intact, " << d.reported << " reported (" << d.lostAll
              << " with nothing left), " << d.silent << " silent, " << d.changed << " changed\n";
}

// A store written before values carried checksums reads as it was and is given them.
TEST_F(PrefsTest, AStoreWithoutChecksumsKeepsItsValuesAndGetsThem) {
    execSql(file,
            "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL);"
            "INSERT INTO prefs VALUES ('GameCoins', 'int', 1250);"
            "INSERT INTO prefs VALUES ('MusicVolume', 'float', 1061158912);"  // 0.75f
            "INSERT INTO prefs VALUES ('SleepTime', 'string', '638000000000000000');");
    // The first run opens the old table and adds the checksums, the second reads the upgraded
    // file. Both must give the same values. The float is stored as its bit pattern: 1061158912 is
    // 0x3F400000, or 0.75f.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Prefs p(file);
        EXPECT_TRUE(p.persistent());
        EXPECT_EQ(p.size(), 3u);
        EXPECT_EQ(p.getInt("GameCoins"), 1250);
        EXPECT_EQ(p.getFloat("MusicVolume"), 0.75f);
        EXPECT_EQ(p.getString("SleepTime"), "638000000000000000");
    }
    // Checked from now on: a value changed behind the store's back reads as its default.
    execSql(file, "UPDATE prefs SET value = 9999 WHERE key = 'GameCoins'");
    pf::log::Capture cap;
    Prefs p(file);
    EXPECT_EQ(p.getInt("GameCoins", -1), -1);
    // Only the value that fails its check is dropped; its neighbours still read.
    EXPECT_EQ(p.getString("SleepTime"), "638000000000000000");
    EXPECT_EQ(countLines(cap, pf::log::Level::Warning, "stored value of \"GameCoins\""), 1);
    // Writing the key again stores a value with a matching checksum, so the next open accepts it.
    p.setInt("GameCoins", 7);
    EXPECT_EQ(Prefs(file).getInt("GameCoins"), 7);
}
