// kavelmund-list with its cache of analyses, as processes: a cache that
// cannot be used changes nothing but one line on standard error, and two
// searches at once both list correctly.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/mpeg_writer.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tool_run.h"

namespace kav {
namespace {

namespace fs = std::filesystem;

using test::ToolRun;

enum class As { ThisUser, OrdinaryUser };

QProcess* start(const std::vector<std::string>& args, const QProcessEnvironment& env,
                const std::string& folder, As as = As::ThisUser) {
  auto* p = new QProcess;
  p->setProcessEnvironment(env);
  // A folder of the test's own: a Kavelmund.ini lying in ctest's folder must
  // not change the lists.
  p->setWorkingDirectory(QString::fromStdString(folder));
  if (as == As::OrdinaryUser) {
    p->setChildProcessModifier([] {
      if (!test::become_ordinary_user()) _exit(127);
    });
  }
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  std::string program = KAVELMUND_LIST;
  if (as == As::OrdinaryUser) {
    // The ordinary user must be able to start the program wherever the build lies.
    static const test::ProgramForOrdinaryUser tool =
        test::program_for_ordinary_user(KAVELMUND_LIST, {XANALYZE_LIBRARY});
    program = tool.program;
    if (!tool.library_path.empty()) {
      QProcessEnvironment with_copies = env;
      with_copies.insert("LD_LIBRARY_PATH", QString::fromStdString(tool.library_path));
      p->setProcessEnvironment(with_copies);
    }
  }
  p->start(QString::fromStdString(program), list);
  return p;
}

ToolRun finish(QProcess* p) {
  ToolRun r;
  if (p->waitForFinished(60000) && p->exitStatus() == QProcess::NormalExit) {
    r.status = p->exitCode();
    r.out = p->readAllStandardOutput().toStdString();
    r.err = p->readAllStandardError().toStdString();
  }
  delete p;
  return r;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

// Real streams, and a folder of many names for the same file so that the
// cache spans many pages.
class ListCache : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = std::make_unique<test::TempTree>();
    // The unreadable cache is tried as an ordinary user, who must still
    // reach the music.
    test::open_to_others(tree_->path(""));
    root_ = tree_->path("music");
    test::StreamShape shape;
    shape.frames = 300;
    fs::create_directories(root_ + "/many");
    test::write_file(root_ + "/a.mp3",
                     test::join({test::id3v2_tag({"Title", "Artist", "Album", "1999", "", "Rock"}),
                                 test::make_stream(shape)}));
    shape.mode = 3;
    shape.frames = 700;
    test::write_file(root_ + "/b.mp3", test::make_stream(shape));
    for (int i = 0; i < 400; ++i)
      fs::create_hard_link(root_ + "/a.mp3", root_ + "/many/" + std::to_string(i) + " a fairly long name.mp3");
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("XDG_CACHE_HOME", QString::fromStdString(tree_->path("cache-home")));
    for (bool folders : {false, true}) {
      std::vector<std::string> args{"--no-cache", root_};
      if (folders) args.push_back("--folders");
      const ToolRun r = finish(start(args, env_, tree_->path("")));
      ASSERT_EQ(r.status, 0) << r.err;
      (folders ? folder_list_ : file_list_) = r.out;
    }
  }
  static void TearDownTestSuite() { tree_.reset(); }

  static ToolRun list(const std::vector<std::string>& args, As as = As::ThisUser,
                      const std::string& cache_home = {}) {
    std::vector<std::string> all = args;
    all.push_back(root_);
    QProcessEnvironment env = env_;
    if (!cache_home.empty()) env.insert("XDG_CACHE_HOME", QString::fromStdString(cache_home));
    return finish(start(all, env, tree_->path(""), as));
  }

  static std::unique_ptr<test::TempTree> tree_;
  static std::string root_;
  static QProcessEnvironment env_;
  static std::string file_list_, folder_list_;  // made without the cache
};
std::unique_ptr<test::TempTree> ListCache::tree_;
std::string ListCache::root_;
QProcessEnvironment ListCache::env_;
std::string ListCache::file_list_;
std::string ListCache::folder_list_;

void overwrite(const std::string& path, size_t from, size_t to, char with) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(from));
  const std::string bytes(to - from, with);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Broken {
  const char* name;
  std::function<void(const std::string& file)> make;  // given a working cache at file
  bool set_aside;
  As as = As::ThisUser;  // root reads a file whatever its mode
  // Run as another user, the default folder is not theirs: that is what is
  // told, before anything of the file.
  bool folder_told = false;
};

const Broken kBroken[] = {
    {"NotADatabase", [](const std::string& f) { std::ofstream(f) << std::string(5000, 'x'); }, true},
    {"Corrupt",
     [](const std::string& f) { overwrite(f, 4096, fs::file_size(f), '\x5a'); }, true},
    {"Truncated", [](const std::string& f) { fs::resize_file(f, fs::file_size(f) / 3); }, true},
    // The schema format number in the header (bytes 44 to 47): SQLite says
    // "unsupported file format" and reads nothing.
    {"HeaderDamaged", [](const std::string& f) { overwrite(f, 44, 48, '\x09'); }, true},
    // The layout number in the header (user_version, at byte 60).
    {"NewerLayout", [](const std::string& f) { overwrite(f, 60, 64, '\x7f'); }, false},
    {"AFolder",
     [](const std::string& f) {
       fs::remove(f);
       fs::create_directory(f);
     },
     false},
    {"Unreadable",
     [](const std::string& f) {
       chmod(f.c_str(), 0);
       chmod(fs::path(f).parent_path().c_str(), 0500);
     },
     false, As::OrdinaryUser, true},
};

// Whatever is wrong with the file: the same list, the same status, one line
// on standard error. The default file, when it is no database of ours, is
// set aside and a new one made by the next search; a file named with --cache
// is never set aside.
TEST_F(ListCache, BrokenCachesChangeNothingButOneLine) {
  for (const Broken& b : kBroken) {
    for (bool named : {false, true}) {
      SCOPED_TRACE(std::string(b.name) + (named ? " named with --cache" : " at the default place"));
      const std::string folder =
          tree_->path(std::string("broken-") + b.name + (named ? "-named" : "-default"));
      fs::create_directories(folder + "/kavelmund");
      const std::string file = folder + "/kavelmund/analyses.sqlite";
      // Named, the file is given (and the default file lies elsewhere);
      // otherwise it is the default one below this cache home.
      const std::vector<std::string> cache_args =
          named ? std::vector<std::string>{"--cache", file} : std::vector<std::string>{};
      const std::string cache_home = named ? std::string() : folder;
      ASSERT_EQ(list(cache_args, As::ThisUser, cache_home).status, 0);
      ASSERT_GT(fs::file_size(file), 16384u);
      b.make(file);
      for (bool folders : {false, true}) {
        std::vector<std::string> args = cache_args;
        if (folders) args.push_back("--folders");
        const ToolRun r = list(args, geteuid() == 0 ? b.as : As::ThisUser, cache_home);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, folders ? folder_list_ : file_list_);
        if (b.set_aside && !named && folders) {
          // The first run set it aside; this one made a new cache.
          EXPECT_EQ(count_of(r.err, "Cache not used"), 0u) << r.err;
        } else if (b.folder_told && !named && geteuid() == 0) {
          EXPECT_EQ(count_of(r.err, "kavelmund-list: Cache not used: " + folder +
                                        "/kavelmund: owned by another user\n"),
                    1u)
              << r.err;
        } else {
          EXPECT_EQ(count_of(r.err, "kavelmund-list: Cache not used: " + file + ": "), 1u) << r.err;
        }
      }
      EXPECT_EQ(fs::exists(file + ".broken"), b.set_aside && !named);
      chmod((folder + "/kavelmund").c_str(), 0700);
    }
  }
}

void make_database(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A file given as the cache that is not ours, another program's database or
// any other file, is never used, changed or renamed: its bytes and times stay,
// nothing appears beside it, and each search lists without the cache and
// says so.
TEST_F(ListCache, AFileNamedAsTheCacheThatIsNotOursIsNeverChanged) {
  const struct {
    const char* name;
    std::function<void(const std::string& file)> make;
    const char* reason;
  } cases[] = {
      {"AnotherProgramsDatabase",
       [](const std::string& f) {
         make_database(f, "CREATE TABLE tracks (id INTEGER PRIMARY KEY, title TEXT);"
                          "INSERT INTO tracks (title) VALUES ('one'), ('two');");
       },
       "not a cache of analyses"},
      {"OneByte", [](const std::string& f) { std::ofstream(f) << 'x'; }, "file is not a database"},
      {"Text", [](const std::string& f) { std::ofstream(f) << std::string(5000, 'x'); },
       "file is not a database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = tree_->path(std::string("foreign-") + c.name);
    fs::create_directories(folder);
    const std::string file = folder + "/theirs.db";
    c.make(file);
    const timespec long_ago[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), long_ago, 0), 0);
    const std::string bytes = test::read_file(file);
    for (bool folders : {false, true}) {
      std::vector<std::string> args{"--cache", file};
      if (folders) args.push_back("--folders");
      const ToolRun r = list(args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, folders ? folder_list_ : file_list_);
      EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
                "kavelmund-list: Cache not used: " + file + ": " + c.reason + "\n");
    }
    EXPECT_TRUE(test::read_file(file) == bytes) << "the file was changed";
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'000'000'000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"theirs.db"});
  }
}

// Where another user could lay a trap, the cache is not used: a link where
// the cache goes (named, or in a cache folder others may write) is not
// followed, and a device is not written through. The file the link leads
// to is left as it was, and the list is the same.
TEST_F(ListCache, NoLinkOrSharedFolderLeadsTheCacheElsewhere) {
  const std::string theirs = tree_->path("trap-theirs.txt");
  std::ofstream(theirs) << "their own file";
  struct Trap {
    const char* name;
    std::function<std::vector<std::string>(const std::string& home)> lay;  // the cache's arguments
    std::string told;  // after "Cache not used: ", with HOME for the cache home
  } traps[] = {
      {"NamedLink",
       [&](const std::string& home) {
         fs::create_symlink(theirs, home + "/link.sqlite");
         return std::vector<std::string>{"--cache", home + "/link.sqlite"};
       },
       "HOME/link.sqlite: is a link"},
      {"NamedDevice", [](const std::string&) { return std::vector<std::string>{"--cache", "/dev/null"}; },
       "/dev/null: not a regular file"},
      {"LinkInTheDefaultFolder",
       [&](const std::string& home) {
         fs::create_directories(home + "/kavelmund");
         fs::create_symlink(theirs, home + "/kavelmund/analyses.sqlite");
         return std::vector<std::string>{};
       },
       "HOME/kavelmund/analyses.sqlite: is a link"},
      {"DefaultFolderOthersMayWrite",
       [&](const std::string& home) {
         fs::create_directories(home + "/kavelmund");
         chmod((home + "/kavelmund").c_str(), 0777);
         return std::vector<std::string>{};
       },
       "HOME/kavelmund: others may write in it"},
      {"DefaultFolderIsALink",
       [&](const std::string& home) {
         fs::create_directories(home + "/elsewhere");
         fs::create_directory_symlink(home + "/elsewhere", home + "/kavelmund");
         return std::vector<std::string>{};
       },
       "HOME/kavelmund: is a link"},
  };
  const bool null_journal_before = fs::exists("/dev/null-journal");
  for (const Trap& t : traps) {
    SCOPED_TRACE(t.name);
    const std::string home = tree_->path(std::string("trap-") + t.name);
    fs::create_directories(home);
    const std::vector<std::string> args = t.lay(home);
    const ToolRun r = list(args, As::ThisUser, home);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, file_list_);
    const std::string told = t.told.rfind("HOME", 0) == 0 ? home + t.told.substr(4) : t.told;
    EXPECT_EQ(count_of(r.err, "kavelmund-list: Cache not used: " + told + "\n"), 1u) << r.err;
    EXPECT_EQ(test::read_file(theirs), "their own file");
  }
  EXPECT_EQ(fs::exists("/dev/null-journal"), null_journal_before);
}

TEST_F(ListCache, CacheThatCannotBeMadeIsToldOnce) {
  const std::string file = "/proc/no-such-folder/analyses.sqlite";
  const ToolRun r = list({"--cache", file});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, file_list_);
  EXPECT_EQ(count_of(r.err, "Cache not used: " + file + ": "), 1u) << r.err;
}

// Two searches at once with one cache, from empty: both lists are right,
// whichever waits for the other's lock.
TEST_F(ListCache, TwoProcessesAtOnce) {
  const std::string file = tree_->path("shared.sqlite");
  for (int round = 0; round < 3; ++round) {
    QProcess* one = start({"--cache", file, root_}, env_, tree_->path(""));
    QProcess* two = start({"--cache", file, "--folders", "--jobs", "2", root_}, env_, tree_->path(""));
    const ToolRun a = finish(one);
    const ToolRun b = finish(two);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(a.out, file_list_) << round;
    EXPECT_EQ(b.out, folder_list_) << round;
    EXPECT_EQ(count_of(a.err + b.err, "Cache not used"), 0u) << a.err << b.err;
  }
}

// The default file, made in a folder only the user reads and readable by
// the user alone; --no-cache and
// Cache=0 leave no file.
TEST_F(ListCache, WhereTheCacheIsAndHowItIsTurnedOff) {
  const std::string home = tree_->path("cache-home");
  const std::string file = home + "/kavelmund/analyses.sqlite";
  const std::string ini = tree_->path("nocache.ini");
  std::ofstream(ini) << "Cache=0\r\n";
  for (const auto& args : {std::vector<std::string>{"--no-cache"},
                           std::vector<std::string>{"--settings", ini}}) {
    const ToolRun r = list(args);
    EXPECT_EQ(r.out, file_list_);
    EXPECT_FALSE(fs::exists(home)) << args[0];
  }
  const ToolRun r = list({});
  EXPECT_EQ(r.out, file_list_);
  EXPECT_TRUE(fs::exists(file));
  struct stat st{};
  stat((home + "/kavelmund").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(list({"--no-cache", "--cache", file}).status, 2);
}

}  // namespace
}  // namespace kav
