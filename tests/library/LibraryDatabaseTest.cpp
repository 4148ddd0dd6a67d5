#include "TestLibrary.h"
#include "TestUtil.h"
#include "base/Errors.h"
#include "library/LibraryDatabase.h"

#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// The message a refused opening gives, or nothing when it opened.
std::optional<std::string> Refusal(const std::string& location)
{
    try {
        TLibraryDatabase library(location);
    } catch (const EBaseError& e) {
        return e.Message();
    }
    return std::nullopt;
}

std::string Pragma(TLibraryDatabase& library, const char* name)
{
    QSqlQuery query(library.Connection());
    return query.exec(QStringLiteral("PRAGMA ") + QString::fromLatin1(name)) && query.next()
               ? query.value(0).toString().toStdString()
               : "";
}

std::string JournalMode(TLibraryDatabase& library) { return Pragma(library, "journal_mode"); }

// What another program would see of the place's database: its tables, and the rows of those
// named.
std::vector<std::string> Contents(const TTestLibraryPlace& place, const std::vector<std::string>& tables)
{
    std::vector<std::string> seen = place.Execute(
        {place.OnServer() ? "SELECT table_schema, table_name FROM information_schema.tables WHERE table_schema NOT IN "
                            "('pg_catalog', 'information_schema') ORDER BY 1, 2"
                          : "SELECT type, name FROM sqlite_master ORDER BY 1, 2"});
    for (const std::string& table : tables)
        for (const std::string& row : place.Execute({"SELECT * FROM " + table}))
            seen.push_back(table + ": " + row);
    return seen;
}

// A TCP port on this machine that takes connections and never answers, as a server does that
// hangs or sits behind a firewall that swallows its replies.
class TSilentServer {
public:
    TSilentServer()
    {
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(FSocket, 4) != 0 ||
            getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no silent server");
        FPort = ntohs(address.sin_port);
    }
    ~TSilentServer() { close(FSocket); }
    int Port() const { return FPort; }

private:
    int FSocket = -1;
    int FPort = 0;
};

} // namespace

TEST(LibraryDatabase, ANewLibraryHasTheSchemaAndKeepsWhatWasWrittenWithBoundValues)
{
    TTempDir dir;
    const TTestLibraryPlace place(dir);
    const std::string hostile = "'); DROP TABLE rounds; --";
    {
        TLibraryDatabase library(place.Location());
        EXPECT_EQ(library.Engine(), place.OnServer() ? TLibraryEngine::PostgreSQL : TLibraryEngine::SQLite);
        EXPECT_EQ(library.Location(), place.Location());
        EXPECT_EQ(library.SchemaVersion(), LibrarySchemaVersion);
        if (!place.OnServer()) {
            EXPECT_EQ(JournalMode(library), "wal");
            EXPECT_EQ(Pragma(library, "synchronous"), "1"); // NORMAL: safe under WAL
        }
        for (const char* table : {"files", "logs", "rounds", "identities", "identity_names", "player_rounds", "kills", "chat"})
            EXPECT_TRUE(library.Connection().tables().contains(QString::fromLatin1(table))) << table;
        // The key numbers new rows itself, on either engine.
        for (const std::string& name : std::vector<std::string>{"name:" + hostile, "name:x"}) {
            QSqlQuery insert(library.Connection());
            ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO identities (identity, keyhash) VALUES (?, ?) RETURNING id")));
            insert.addBindValue(QString::fromStdString(name));
            insert.addBindValue(QString::fromStdString(hostile));
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
            ASSERT_TRUE(insert.next());
            EXPECT_EQ(insert.value(0).toLongLong(), name == "name:x" ? 2 : 1);
        }
    }
    // Opened again: nothing migrates, and the name is a name. On a server that trusts the
    // tests without a password, one given goes to it and not into the shown location.
    std::string location = place.Location();
    const size_t at = location.find('@');
    if (place.OnServer() && at != std::string::npos && location.find(':', location.find("://") + 3) > at)
        location.insert(at, ":Secret42");
    TLibraryDatabase again(location);
    EXPECT_EQ(again.Location(), place.Location());
    EXPECT_EQ(again.SchemaVersion(), LibrarySchemaVersion);
    EXPECT_TRUE(again.Connection().tables().contains(QStringLiteral("rounds")));
    QSqlQuery query(again.Connection());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT keyhash FROM identities")) && query.next());
    EXPECT_EQ(query.value(0).toString().toStdString(), hostile);
}

TEST(LibraryDatabase, WhatIsNoLibraryOrANewerOneIsRefusedAndLeftAsItWas)
{
    TTempDir dir;
    if (TestLibraryServer().empty()) {
        // Not a database at all.
        const std::string text = dir.Write("notes.sqlite", "these are my notes, not a database\n");
        const std::optional<std::string> notDatabase = Refusal(text);
        ASSERT_TRUE(notDatabase);
        EXPECT_NE(notDatabase->find("is no match library"), std::string::npos) << *notDatabase;
        EXPECT_EQ(ReadFileBytes(text), "these are my notes, not a database\n");
        // Other programs' SQLite files of no tables, of a view alone, and libraries that name no
        // schema version: refused, byte for byte as they were (no journal mode switched).
        struct TForeign {
            const char* name;
            std::vector<const char*> statements;
            const char* refusal;
        };
        const TForeign foreign[] = {
            {"marked.sqlite", {"PRAGMA user_version = 42", "PRAGMA application_id = 1234"}, "it is another program's database"},
            {"versioned.sqlite", {"PRAGMA user_version = 7"}, "it is another program's database"},
            {"view.sqlite", {"CREATE VIEW answer AS SELECT 42"}, "it holds other tables"},
            {"norow.sqlite", {"CREATE TABLE ornwick_library (version INTEGER NOT NULL)"}, "names no schema version"},
            {"text.sqlite", {"CREATE TABLE ornwick_library (version TEXT)", "INSERT INTO ornwick_library VALUES ('two')"},
             "names no schema version"}};
        for (const TForeign& f : foreign) {
            const std::string file = dir.Path(f.name);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
                db.setDatabaseName(QString::fromStdString(file));
                ASSERT_TRUE(db.open());
                for (const char* statement : f.statements)
                    ASSERT_TRUE(QSqlQuery(db).exec(QString::fromLatin1(statement))) << statement;
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
            const std::string bytes = ReadFileBytes(file);
            const std::optional<std::string> refused = Refusal(file);
            ASSERT_TRUE(refused) << f.name;
            EXPECT_NE(refused->find(f.refusal), std::string::npos) << *refused;
            EXPECT_EQ(ReadFileBytes(file), bytes) << f.name;
            EXPECT_FALSE(std::filesystem::exists(file + "-wal")) << f.name;
        }
        // An empty file is made a library, and marked as one.
        const std::string empty = dir.Write("empty.sqlite", "");
        {
            TLibraryDatabase made(empty);
            EXPECT_EQ(Pragma(made, "application_id"), std::to_string(0x4F524E57));
        }
        EXPECT_FALSE(Refusal(empty));

        // A pipe would be waited on for ever, a folder holds no library: both refused at once.
        const std::string pipe = dir.Path("pipe.sqlite");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        for (const std::string& place : {pipe, dir.Path("")}) {
            const std::optional<std::string> notFile = Refusal(place);
            ASSERT_TRUE(notFile) << place;
            EXPECT_NE(notFile->find("is no regular file"), std::string::npos) << *notFile;
        }
    }

    // Another program's database.
    const TTestLibraryPlace other(dir, "other.sqlite");
    other.Execute({"CREATE TABLE accounts (name TEXT)", "INSERT INTO accounts (name) VALUES ('me')"});
    const std::vector<std::string> otherContents = Contents(other, {"accounts"});
    const std::string before = other.OnServer() ? "" : ReadFileBytes(other.Location());
    const std::optional<std::string> foreign = Refusal(other.Location());
    ASSERT_TRUE(foreign);
    EXPECT_EQ(*foreign, other.Location() + " is no match library: it holds other tables");
    EXPECT_EQ(Contents(other, {"accounts"}), otherContents);
    if (!other.OnServer())
        EXPECT_EQ(ReadFileBytes(other.Location()), before);

    // A library a newer program wrote.
    const TTestLibraryPlace newer(dir, "newer.sqlite");
    {
        TLibraryDatabase library(newer.Location());
        QSqlQuery(library.Connection()).exec(QStringLiteral("UPDATE ornwick_library SET version = 99"));
        if (!newer.OnServer())
            QSqlQuery(library.Connection()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const std::vector<std::string> newerContents = Contents(newer, {"ornwick_library"});
    const std::string newerBytes = newer.OnServer() ? "" : ReadFileBytes(newer.Location());
    const std::optional<std::string> tooNew = Refusal(newer.Location());
    ASSERT_TRUE(tooNew);
    EXPECT_EQ(*tooNew, newer.Location() + " is a match library of a newer Ornwick (schema 99; this one knows up to " +
                           std::to_string(LibrarySchemaVersion) + ")");
    EXPECT_EQ(Contents(newer, {"ornwick_library"}), newerContents);
    if (!newer.OnServer())
        EXPECT_EQ(ReadFileBytes(newer.Location()), newerBytes);
}

TEST(LibraryDatabase, ProgramsOpeningANewSharedLibraryAtOnceMakeItOnce)
{
    TTempDir dir;
    const TTestLibraryPlace place(dir);
    if (!place.OnServer())
        GTEST_SKIP() << "one program at a time makes a library file";
    std::vector<std::string> failures(4);
    std::vector<std::thread> programs;
    for (std::string& failure : failures)
        programs.emplace_back([&place, &failure] {
            try {
                TLibraryDatabase library(place.Location());
            } catch (const EBaseError& e) {
                failure = e.Message();
            }
        });
    for (std::thread& program : programs)
        program.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    EXPECT_EQ(place.Execute({"SELECT version FROM ornwick_library"}), std::vector<std::string>{std::to_string(LibrarySchemaVersion)});
}

TEST(LibraryServerUrl, AServersUrlIsToldFromAFileAndShownWithoutItsPassword)
{
    EXPECT_TRUE(IsLibraryServerUrl("postgresql://db.example/lib"));
    EXPECT_TRUE(IsLibraryServerUrl("Postgres://db.example/lib"));
    EXPECT_FALSE(IsLibraryServerUrl("/home/me/postgresql/library.sqlite"));
    EXPECT_FALSE(IsLibraryServerUrl("postgresql:/lib"));
    EXPECT_FALSE(IsLibraryServerUrl(""));

    EXPECT_EQ(LibraryLocationShown("/home/me/a:b@c.sqlite"), "/home/me/a:b@c.sqlite");
    EXPECT_EQ(LibraryLocationShown("postgresql://clan:Secret42@db.example:5433/lib"), "postgresql://clan@db.example:5433/lib");
    EXPECT_EQ(LibraryLocationShown("postgres://clan:p@ss:w@rd@db.example/lib?host=/run/pg"),
              "postgres://clan@db.example/lib?host=/run/pg");
    EXPECT_EQ(LibraryLocationShown("postgresql://clan@db.example/lib?host=/a@b"), "postgresql://clan@db.example/lib?host=/a@b");
    EXPECT_EQ(LibraryLocationShown("postgresql://:Secret42@db.example/lib"), "postgresql://@db.example/lib");
    EXPECT_EQ(LibraryLocationShown("postgresql://clan:12?3#4/5@db.example/lib"), "postgresql://clan@db.example/lib");
    EXPECT_EQ(LibraryLocationShown("postgresql://db.example:5432/lib"), "postgresql://db.example:5432/lib");
    // A password as a parameter is no more shown than one before the host.
    EXPECT_EQ(LibraryLocationShown("postgresql://clan@db.example/lib?password=Secret42&sslmode=require"),
              "postgresql://clan@db.example/lib?sslmode=require");
    EXPECT_EQ(LibraryLocationShown("postgresql://db.example/lib?sslmode=require&PASSWORD=Secret42"),
              "postgresql://db.example/lib?sslmode=require");
    EXPECT_EQ(LibraryLocationShown("postgresql://db.example/lib?password=Secret42"), "postgresql://db.example/lib");
    try {
        TLibraryDatabase refused("postgresql://clan@127.0.0.1/lib?password=Secret42");
        ADD_FAILURE() << "a parameter the library does not take was taken";
    } catch (const EBaseError& error) {
        EXPECT_EQ(std::string(error.what()).find("Secret42"), std::string::npos) << error.what();
    }
}

TEST(LibraryServerUrl, AUrlThatCannotBeUsedIsRefusedByNameAndNeverShowsItsPassword)
{
    const std::string prefix = "postgresql://clan@db.example";
    for (const auto& [url, why] : std::vector<std::pair<std::string, std::string>>{
             {"postgresql://clan:Secret42@db.example", "it names no database"},
             {"postgresql://clan:Secret42@db.example/", "it names no database"},
             {"postgresql://clan:Secret42@db.example/lib?user=root",
              "it has a parameter \"user\" other than host, port, connect_timeout and sslmode"},
             {"postgresql://clan:Secret42@db.example/lib?port=high", "its port is no number from 1 to 65535"},
             {"postgresql://clan:Secret42@db.example/lib?port=70000", "its port is no number from 1 to 65535"},
             {"postgresql://clan:Secret42@db.example/lib?port=-1", "its port is no number from 1 to 65535"},
             {"postgresql://clan:Secret42@db.example/lib?connect_timeout=0", "its connect_timeout is no number of seconds"},
             {"postgresql://clan:Secret42@db.example/lib?sslmode=maybe",
              "its sslmode is none of disable, allow, prefer, require, verify-ca, verify-full"},
         }) {
        const std::optional<std::string> refusal = Refusal(url);
        ASSERT_TRUE(refusal) << url;
        EXPECT_EQ(*refusal, LibraryLocationShown(url) + " is no PostgreSQL URL: " + why);
    }
    // QUrl's own complaint would quote the URL whole.
    const std::optional<std::string> unreadable = Refusal("postgresql://clan:Secret42@db.example:99999/lib");
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->find("Secret42"), std::string::npos) << *unreadable;
    EXPECT_EQ(unreadable->rfind(prefix + ":99999/lib is no PostgreSQL URL: ", 0), 0u) << *unreadable;

    // A server that refuses: the driver's message, and still no password.
    const std::optional<std::string> refused = Refusal("postgresql://clan:Secret42@127.0.0.1:1/lib");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->rfind("The match library postgresql://clan@127.0.0.1:1/lib cannot be opened: ", 0), 0u) << *refused;
    EXPECT_EQ(refused->find("Secret42"), std::string::npos) << *refused;
}

TEST(LibraryServerUrl, AServerThatNeverAnswersIsGivenUpOnWithinSeconds)
{
    const TSilentServer server;
    const std::string url = "postgresql://clan:Secret42@127.0.0.1:" + std::to_string(server.Port()) + "/lib";
    const auto start = std::chrono::steady_clock::now();
    const std::optional<std::string> refusal = Refusal(url);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, "The match library " + LibraryLocationShown(url) + " cannot be opened: connection to server at "
                                                                          "\"127.0.0.1\", port " +
                            std::to_string(server.Port()) + " failed: timeout expired");
    // Not a speed goal: without a connect timeout the call would wait for as long as the TCP
    // connection stays up, which for a silent server is for ever.
    EXPECT_LT(waited, std::chrono::seconds(30));
}
