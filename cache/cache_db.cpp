#include "cache/cache_db.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "cache/entry_bytes.h"
#include "common/analysis.h"

namespace kav {
namespace {

// Marks the file as ours, so that another program's database found at the
// cache's path is never changed (and, at the default path, set aside).
constexpr int kApplicationId = 0x4B61764D;
// Raised with every change of the table below; an older file is rebuilt,
// a newer one left alone.
constexpr int kLayout = 3;
// An entry's bytes hold every field of an analysis (cache/entry_bytes.cpp
// walks common/analysis.h's list), so a field added there is a new layout:
// raise kLayout with the count. Layout 3 added the medium after the times,
// and the check of a whole file
// after the analysis.
static_assert(kAnalysisFields == 14, "a new field of Analysis: raise kLayout and this count");

// One row per file, under its folder's absolute path and its name (bytes as
// walked), with the rest of its entry as one blob (cache/entry_bytes.h).
// Rows of one folder sit together in the key's order, so a folder is one
// range read.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS analyses ("
    " folder BLOB NOT NULL, name BLOB NOT NULL, entry BLOB NOT NULL,"
    " PRIMARY KEY (folder, name)) WITHOUT ROWID";

enum Statement {
  kRead, kPut, kRemove, kRemoveFolder, kNextFolder, kCountRange, kBegin, kCommit, kRollback, kCount
};

// How long a search waits for another program's lock before it goes on
// without writing.
constexpr int kBusyWaitMs = 1000;

CacheFault fault_of(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return CacheFault::busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return CacheFault::broken;
    default: return CacheFault::other;
  }
}

std::optional<std::string> text_at(sqlite3_stmt* s, int column) {
  if (sqlite3_column_type(s, column) == SQLITE_NULL) return std::nullopt;
  const void* bytes = sqlite3_column_blob(s, column);
  const int size = sqlite3_column_bytes(s, column);
  return std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

void bind_bytes(sqlite3_stmt* s, int index, const std::string& bytes) {
  sqlite3_bind_blob(s, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

// Valid until the statement steps again.
std::string_view blob_at(sqlite3_stmt* s, int column) {
  const void* bytes = sqlite3_column_blob(s, column);
  const int size = sqlite3_column_bytes(s, column);
  if (!bytes || size <= 0) return {};
  return {static_cast<const char*>(bytes), static_cast<size_t>(size)};
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The first column of the first row of sql.
int read_number(sqlite3* db, const char* sql, int64_t& out) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      out = sqlite3_column_int64(s, 0);
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(s);
  return rc;
}

int tune(sqlite3* db) {
  // Readers never wait for a writer, and a writer's commit needs no sync:
  // a killed process or a crash still leaves a valid database.
  int rc = exec(db, "PRAGMA journal_mode=WAL");
  if (rc == SQLITE_OK) rc = exec(db, "PRAGMA synchronous=NORMAL");
  // The search reads each page of its folders once and writes in short
  // transactions: a small page cache does, and keeps the search's memory
  // close to what it is without the cache.
  if (rc == SQLITE_OK) exec(db, "PRAGMA cache_size=-256");
  return rc;
}

struct LayoutCheck {
  int code = SQLITE_OK;
  std::string why;  // for a file that is not ours, or newer than this program
  bool fresh = false;  // holds nothing yet: ours to make
  int64_t layout = 0;
};

// What the file holds: nothing yet, a cache of analyses (of some layout), or
// something this program must leave alone. Reads only.
LayoutCheck contents_of(sqlite3* db) {
  int64_t app = 0, layout = 0, objects = 0;
  // The three in one read transaction: another program making the file
  // meanwhile is seen done or not begun, never its table without its
  // marks (which once read as "not a cache of analyses").
  const bool own = sqlite3_get_autocommit(db) != 0;
  int rc = own ? exec(db, "BEGIN") : SQLITE_OK;
  if (rc == SQLITE_OK) rc = read_number(db, "PRAGMA application_id", app);
  if (rc == SQLITE_OK) rc = read_number(db, "PRAGMA user_version", layout);
  if (rc == SQLITE_OK) rc = read_number(db, "SELECT count(*) FROM sqlite_schema", objects);
  if (own && !sqlite3_get_autocommit(db)) exec(db, "COMMIT");
  if (rc != SQLITE_OK) return {rc, {}};
  const bool fresh = objects == 0 && app == 0 && layout == 0;
  if (!fresh && app != kApplicationId) return {SQLITE_NOTADB, "not a cache of analyses"};
  if (!fresh && layout > kLayout) return {SQLITE_CANTOPEN, "made by a newer version"};
  return {SQLITE_OK, {}, fresh, layout};
}

// A file that is there already is looked at through a read-only connection
// before anything of it is set (the journal mode above all): another
// program's database, or a file that is no database at all, must be left
// exactly as it was found.
LayoutCheck recognise(const std::string& file) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || st.st_size == 0) return {};  // nothing there yet
  // SQLite takes a file shorter than its header for an empty database, and
  // would write over it.
  static constexpr char kMagic[] = "SQLite format 3";  // and its NUL: 16 bytes
  unsigned char head[100] = {};  // the database header
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return {SQLITE_CANTOPEN, sqlite3_errstr(SQLITE_CANTOPEN)};
  const ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  if (got < static_cast<ssize_t>(sizeof kMagic) || std::memcmp(head, kMagic, sizeof kMagic) != 0)
    return {SQLITE_NOTADB, sqlite3_errstr(SQLITE_NOTADB)};
  // A schema format or a text encoding SQLite does not know is met with a
  // plain error ("unsupported file format") rather than as corruption; such
  // a header is as broken as a corrupt file, and the default file is set
  // aside for it too.
  auto be32 = [&](size_t at) {
    return uint32_t{head[at]} << 24 | uint32_t{head[at + 1]} << 16 | uint32_t{head[at + 2]} << 8 | head[at + 3];
  };
  if (got == static_cast<ssize_t>(sizeof head) && (be32(44) > 4 || be32(56) > 3))
    return {SQLITE_CORRUPT, "unsupported file format"};
  // Ours already, and in write-ahead-log mode (its read and write versions
  // 2): the settings made next change nothing in it, and the layout is
  // checked on the connection that uses it, so the look through a
  // connection of its own is spared: 7 % of the instructions of a search of
  // an empty folder (4.17 M before, 3.89 M after, callgrind). The mark is
  // never taken off again.
  constexpr size_t kWriteVersion = 18, kReadVersion = 19, kApplicationIdAt = 68;
  if (got == static_cast<ssize_t>(sizeof head) && head[kWriteVersion] == 2 && head[kReadVersion] == 2 &&
      be32(kApplicationIdAt) == static_cast<uint32_t>(kApplicationId))
    return {};
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                           nullptr);
  LayoutCheck check;
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, kBusyWaitMs);
    check = contents_of(db);
  } else {
    check.code = rc;
  }
  if (check.code != SQLITE_OK && check.why.empty())
    check.why = db ? sqlite3_errmsg(db) : sqlite3_errstr(check.code);
  sqlite3_close(db);
  return check;
}

// Makes the table in a new file and rebuilds an older layout (its entries
// would only be analysed again); refuses a file that is not a cache of
// analyses or whose layout is newer.
LayoutCheck settle_layout(sqlite3* db) {
  const LayoutCheck found = contents_of(db);
  if (found.code != SQLITE_OK) return found;
  if (!found.fresh && found.layout == kLayout) return {};
  int rc = exec(db, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return {rc, {}};
  // Another process may have made it meanwhile.
  int64_t layout = 0;
  rc = read_number(db, "PRAGMA user_version", layout);
  if (rc == SQLITE_OK && layout != kLayout) {
    char setup[160];
    std::snprintf(setup, sizeof setup,
                  "DROP TABLE IF EXISTS analyses; PRAGMA application_id=%d; PRAGMA user_version=%d",
                  kApplicationId, kLayout);
    rc = exec(db, setup);
    if (rc == SQLITE_OK) rc = exec(db, kCreate);
  }
  if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
  if (rc != SQLITE_OK) exec(db, "ROLLBACK");
  return {rc, {}};
}

}  // namespace

CacheDb::~CacheDb() {
  for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
  sqlite3_close(db_);
}

bool CacheDb::fail(int code) {
  if (fault_ == CacheFault::none) {
    fault_ = fault_of(code);
    problem_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  }
  return false;
}

sqlite3_stmt* CacheDb::prepared(int which, const char* sql) {
  if (statements_.empty()) statements_.assign(kCount, nullptr);
  sqlite3_stmt*& s = statements_[static_cast<size_t>(which)];
  if (!s && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    fail(sqlite3_errcode(db_));
    return nullptr;
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return s;
}

std::unique_ptr<CacheDb> CacheDb::open(const std::string& file, CacheFault& fault,
                                       std::string& problem) {
  std::unique_ptr<CacheDb> c(new CacheDb);
  auto failed = [&](int code, const std::string& why = {}) -> std::unique_ptr<CacheDb> {
    if (why.empty()) {
      c->fail(code);
    } else {
      c->fault_ = fault_of(code);
      c->problem_ = why;
    }
    fault = c->fault_;
    problem = c->problem_;
    return nullptr;
  };
  // Only a regular file of its own name: a link could lead the catalogue
  // into another file, and a device would be written through (SQLite's
  // journal beside /dev/null is /dev/null-journal).
  struct stat st;
  if (lstat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return failed(SQLITE_CANTOPEN, "is a folder");
    if (S_ISLNK(st.st_mode)) return failed(SQLITE_CANTOPEN, "is a link");
    if (!S_ISREG(st.st_mode)) return failed(SQLITE_CANTOPEN, "not a regular file");
  }
  // The cache holds the names of the user's files: made readable by the user
  // alone (SQLite gives its journal files the database file's mode).
  const int made = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (made >= 0) {
    ::close(made);
  } else if (const LayoutCheck found = recognise(file); found.code != SQLITE_OK) {
    return failed(found.code, found.why);
  }
  const int opened = sqlite3_open_v2(file.c_str(), &c->db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                                         SQLITE_OPEN_NOFOLLOW,
                                     nullptr);
  if (opened != SQLITE_OK) return failed(opened);
  if (sqlite3_db_readonly(c->db_, "main") == 1) return failed(SQLITE_READONLY, "read-only");
  sqlite3_busy_timeout(c->db_, kBusyWaitMs);
  sqlite3_extended_result_codes(c->db_, 1);
  if (const int rc = tune(c->db_); rc != SQLITE_OK) return failed(rc);
  const LayoutCheck layout = settle_layout(c->db_);
  if (layout.code != SQLITE_OK) return failed(layout.code, layout.why);
  return c;
}

bool CacheDb::read_folder(const std::string& folder, std::vector<CacheEntry>& out) {
  sqlite3_stmt* s =
      prepared(kRead, "SELECT name, entry FROM analyses WHERE folder = ?1 ORDER BY name");
  if (!s) return false;
  bind_bytes(s, 1, folder);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    CacheEntry e;
    e.name = text_at(s, 0).value_or("");
    // An entry that cannot be read is as good as none: the file is analysed
    // again and its entry written anew.
    if (read_entry_bytes(blob_at(s, 1), e)) out.push_back(std::move(e));
  }
  sqlite3_reset(s);
  return rc == SQLITE_DONE || fail(rc);
}

bool CacheDb::begin() {
  sqlite3_stmt* s = prepared(kBegin, "BEGIN IMMEDIATE");
  if (!s) return false;
  const int rc = sqlite3_step(s);
  return rc == SQLITE_DONE || fail(rc);
}

bool CacheDb::commit() {
  sqlite3_stmt* s = prepared(kCommit, "COMMIT");
  if (!s) return false;
  const int rc = sqlite3_step(s);
  return rc == SQLITE_DONE || fail(rc);
}

void CacheDb::rollback() {
  if (sqlite3_get_autocommit(db_)) return;
  if (sqlite3_stmt* s = prepared(kRollback, "ROLLBACK")) sqlite3_step(s);
}

bool CacheDb::put(const std::string& folder, const CacheEntry& e) {
  sqlite3_stmt* s =
      prepared(kPut, "INSERT OR REPLACE INTO analyses (folder, name, entry) VALUES (?1, ?2, ?3)");
  if (!s) return false;
  bind_bytes(s, 1, folder);
  bind_bytes(s, 2, e.name);
  const std::string entry = entry_bytes(e);  // bound without a copy: kept until the step
  bind_bytes(s, 3, entry);
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE || fail(rc);
}

bool CacheDb::remove(const std::string& folder, const std::string& name) {
  sqlite3_stmt* s = prepared(kRemove, "DELETE FROM analyses WHERE folder = ?1 AND name = ?2");
  if (!s) return false;
  bind_bytes(s, 1, folder);
  bind_bytes(s, 2, name);
  const int rc = sqlite3_step(s);
  return rc == SQLITE_DONE || fail(rc);
}

bool CacheDb::remove_folder(const std::string& folder) {
  sqlite3_stmt* s = prepared(kRemoveFolder, "DELETE FROM analyses WHERE folder = ?1");
  if (!s) return false;
  bind_bytes(s, 1, folder);
  const int rc = sqlite3_step(s);
  return rc == SQLITE_DONE || fail(rc);
}

bool CacheDb::count_under(const std::string& root, bool subfolders, bool only_mp3, uint64_t& out) {
  sqlite3_stmt* s = prepared(kCountRange,
                             "SELECT count(*) FROM analyses WHERE folder >= ?1 AND folder < ?2 "
                             "AND (?3 = 0 OR CAST(name AS TEXT) LIKE '%.mp3')");
  if (!s) return false;
  out = 0;
  auto count = [&](const std::string& from, const std::string& to) {
    sqlite3_reset(s);
    bind_bytes(s, 1, from);
    bind_bytes(s, 2, to);
    sqlite3_bind_int(s, 3, only_mp3 ? 1 : 0);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) out += static_cast<uint64_t>(sqlite3_column_int64(s, 0));
    sqlite3_reset(s);
    return rc == SQLITE_ROW || fail(rc);
  };
  // As in folders_under: root's own folder, then whatever starts with "root/".
  const std::string below = root.ends_with('/') ? root : root + "/";
  std::string end = below;
  end.back() = static_cast<char>('/' + 1);
  if (below != root && !count(root, root + std::string(1, '\0'))) return false;
  if (!subfolders) return below != root || count(root, root + std::string(1, '\0'));
  return count(below, end);
}

bool CacheDb::folders_under(const std::string& root, std::vector<std::string>& out, size_t most) {
  // Below "/a" lie "/a" itself and whatever starts with "/a/", which sorts
  // before "/a0" ('0' follows '/'); "/a b" sorts between them, so root's
  // own rows are looked for apart.
  const std::string below = root.ends_with('/') ? root : root + "/";
  std::string end = below;
  end.back() = static_cast<char>('/' + 1);
  sqlite3_stmt* s = prepared(
      kNextFolder,
      "SELECT folder FROM analyses WHERE folder >= ?1 AND folder < ?2 ORDER BY folder LIMIT 1");
  if (!s) return false;
  auto first_from = [&](const std::string& from, const std::string& to, std::string& found) {
    sqlite3_reset(s);
    bind_bytes(s, 1, from);
    bind_bytes(s, 2, to);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) found = text_at(s, 0).value_or("");
    sqlite3_reset(s);
    return rc;
  };
  std::string found;
  int rc = first_from(root, root + std::string(1, '\0'), found);
  if (rc == SQLITE_ROW) out.push_back(found);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
  if (below == root) out.clear();  // root "/" is its own "below"
  // One seek per folder: the smallest key past a folder is that folder and a NUL.
  std::string from = below;
  while (out.size() < most && (rc = first_from(from, end, found)) == SQLITE_ROW) {
    out.push_back(found);
    from = found + std::string(1, '\0');
  }
  return out.size() >= most || rc == SQLITE_DONE || fail(rc);
}

std::string set_aside(const std::string& file) {
  for (int n = 1; n < 100; ++n) {
    const std::string aside = file + (n == 1 ? ".broken" : ".broken" + std::to_string(n));
    struct stat st;
    if (lstat(aside.c_str(), &st) == 0) continue;
    if (rename(file.c_str(), aside.c_str()) != 0) return {};
    // The journal belongs to the broken file: left here, it would be
    // played into the new one.
    for (const char* part : {"-wal", "-shm"}) rename((file + part).c_str(), (aside + part).c_str());
    return aside;
  }
  return {};
}

}  // namespace kav
