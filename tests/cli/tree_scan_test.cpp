// Searching folders: the order of the files, what is skipped, what is reported, and the same
// output whatever the number of threads.

#include "cli_test_support.h"

#include "cli/scan_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace tamrack::cli {
namespace {

namespace fs = std::filesystem;
using testing::runCommand;
using testing::runProgramAsUser;
using testing::sameOutput;
using testing::TempFolder;

constexpr unsigned Nobody = 65534;
const std::string Hit = "\x13\x24\x35"; // "345" once, at offset 1 after a leading byte

// A tree with nested folders, names with a space, a line feed and a byte that is not UTF-8, a
// link to a file, a link that loops back to the top, a FIFO, a device node, and a file and a
// folder that an ordinary user may not read.
class FolderTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = folder.path() + "/tree";
        fs::create_directories(root + "/b dir");
        fs::create_directories(root + "/deep/x/y");
        fs::create_directories(root + "/empty");
        fs::create_directories(root + "/locked");
        write("a.bin");
        write("b dir/inner file.bin");
        write("bad\xff.bin");
        write("deep/x/y/z.bin");
        write("deep/x/first.bin");
        write("new\nline.bin");
        write("locked.bin");
        write("locked/hidden.bin");
        fs::create_symlink("a.bin", root + "/link-to-a");
        fs::create_symlink("..", root + "/deep/loop");
        ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0644), 0);
        // The device numbers of /dev/null: searching it would find nothing, but opening a
        // device is exactly what the walk must not do.
        hasDevice = ::mknod((root + "/dev").c_str(), S_IFCHR | 0644, ::makedev(1, 3)) == 0;
        socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = root + "/sock";
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        socketPath.copy(address.sun_path, socketPath.size());
        ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // Others may walk the tree; the two locked entries refuse them.
        fs::permissions(folder.path(), fs::perms(0755));
        ::chmod((root + "/locked").c_str(), 0);
        ::chmod((root + "/locked.bin").c_str(), 0);
    }

    void TearDown() override { ::close(socketFd); }

    void write(const std::string& name) {
        folder.write("tree/" + name, std::string(1, '\0') + Hit);
    }
    std::string line(const std::string& name) const { return root + "/" + name + ":1-  132435\n"; }

    TempFolder folder;
    std::string root;
    bool hasDevice = false;
    int socketFd = -1;
};

TEST_F(FolderTree, SearchesEveryRegularFileInBytewiseOrder) {
    const auto result = runProgramAsUser(Nobody, {"-r", "345", root});
    // Folders' entries sorted by their bytes, each subfolder searched where its name falls;
    // links, the FIFO and the device skipped without a word; the locked entries reported in
    // their turn.
    EXPECT_TRUE(sameOutput(result.out, line("a.bin") + line("b dir/inner file.bin") +
                                           line("bad\xff.bin") + line("deep/x/first.bin") +
                                           line("deep/x/y/z.bin") + line("new\nline.bin")));
    EXPECT_EQ(result.err, "tamrack-scan: " + root + "/locked: Error 70- Permission denied\n" +
                              "tamrack-scan: " + root +
                              "/locked.bin: Error 70- Permission denied\n");
    EXPECT_EQ(result.status, 2);
    if (!hasDevice) {
        GTEST_SKIP() << "no device node in the tree: mknod needs root";
    }
}

// The FIFO, the device and the socket are not even opened: an open can block, or mean something
// to a device. Every open in the tree's top folder shows up in an inotify watch.
TEST_F(FolderTree, NeverOpensDevicesFifosOrSockets) {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, root.c_str(), IN_OPEN), 0);
    const auto result = runCommand({"-rL", "345", root});
    EXPECT_NE(result.out.find(line("a.bin")), std::string::npos);
    std::vector<std::string> opened;
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0) {
                opened.emplace_back(event->name);
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_NE(std::find(opened.begin(), opened.end(), "a.bin"), opened.end());
    for (const char* special : {"fifo", "dev", "sock"}) {
        EXPECT_EQ(std::find(opened.begin(), opened.end(), special), opened.end()) << special;
    }
}

TEST_F(FolderTree, FollowsLinksAndReportsTheLoopOnce) {
    ::chmod((root + "/locked").c_str(), 0755);
    ::chmod((root + "/locked.bin").c_str(), 0644);
    const auto result = runCommand({"-rL", "-j", "3", "345", root});
    EXPECT_TRUE(sameOutput(
        result.out, line("a.bin") + line("b dir/inner file.bin") + line("bad\xff.bin") +
                        line("deep/x/first.bin") + line("deep/x/y/z.bin") + line("link-to-a") +
                        line("locked/hidden.bin") + line("locked.bin") + line("new\nline.bin")));
    EXPECT_EQ(result.err,
              "tamrack-scan: " + root + "/deep/loop: symbolic link loop, not followed\n");
    EXPECT_EQ(result.status, 2);
}

TEST_F(FolderTree, WithoutRecursionAFolderIsAnErrorThatSaysWhatToDo) {
    const auto result = runCommand({"345", root, root + "/a.bin"});
    EXPECT_EQ(result.out, line("a.bin"));
    EXPECT_EQ(result.err, "tamrack-scan: " + root + ": is a folder (use -r to search inside it)\n");
    EXPECT_EQ(result.status, 2);
}

TEST_F(FolderTree, ListsFileNames) {
    ::chmod((root + "/locked").c_str(), 0755);
    ::chmod((root + "/locked.bin").c_str(), 0644);
    folder.write("tree/deep/none.bin", std::string("\x01\x02", 2));
    folder.write("tree/empty/zero.bin", "");
    const std::string with = root + "/a.bin\n" + root + "/b dir/inner file.bin\n" + root +
                             "/bad\xff.bin\n" + root + "/deep/x/first.bin\n" + root +
                             "/deep/x/y/z.bin\n" + root + "/locked/hidden.bin\n" + root +
                             "/locked.bin\n" + root + "/new\nline.bin\n";
    const auto listed = runCommand({"-r", "-l", "345", root});
    EXPECT_EQ(listed.out, with);
    EXPECT_EQ(listed.status, 0);
    const auto without = runCommand({"-r", "--files-without-match", "345", root});
    EXPECT_EQ(without.out, root + "/deep/none.bin\n" + root + "/empty/zero.bin\n");
    EXPECT_EQ(without.status, 0);
    // A NUL ends each name, so a name with a line feed stays whole for xargs -0.
    const auto nullEnded = runCommand({"-rl0", "345", root});
    EXPECT_EQ(nullEnded.out, [&] {
        std::string expected;
        for (const char* name :
             {"a.bin", "b dir/inner file.bin", "bad\xff.bin", "deep/x/first.bin", "deep/x/y/z.bin",
              "locked/hidden.bin", "locked.bin", "new\nline.bin"}) {
            expected += root + "/" + name + std::string(1, '\0');
        }
        return expected;
    }());
    // Nothing listed: status 1, as a search without a hit.
    EXPECT_EQ(runCommand({"-r", "--files-without-match", "3", root + "/b dir"}).status, 1);
    // With -0 the name in a match line or a count ends in a NUL instead of ":".
    EXPECT_EQ(runCommand({"-0", "--count", "345", root + "/a.bin", root + "/deep/none.bin"}).out,
              root + "/a.bin" + std::string(1, '\0') + "1\n" + root + "/deep/none.bin" +
                  std::string(1, '\0') + "0\n");
}

// A folder that may be listed but not entered (read without search permission): its names are
// known, but no file or folder in it can be opened or looked up. Each is reported in its turn,
// none is left out without a word.
TEST(TreeWalk, ReportsEachEntryOfAFolderThatCanBeListedButNotEntered) {
    const TempFolder folder;
    const std::string root = folder.path() + "/tree";
    fs::create_directories(root + "/shut/sub");
    for (const char* name : {"a.bin", "shut/inner.bin", "shut/sub/deeper.bin", "z.bin"}) {
        folder.write("tree/" + std::string(name), std::string(1, '\0') + Hit);
    }
    fs::permissions(folder.path(), fs::perms(0755));
    ASSERT_EQ(::chmod((root + "/shut").c_str(), 0644), 0);
    const std::string expectedErr =
        "tamrack-scan: " + root + "/shut/inner.bin: Error 70- Permission denied\n" +
        "tamrack-scan: " + root + "/shut/sub: Error 70- Permission denied\n";
    for (const char* jobs : {"1", "3"}) {
        const auto result = runProgramAsUser(Nobody, {"-r", "-j", jobs, "345", root});
        EXPECT_EQ(result.out, root + "/a.bin:1-  132435\n" + root + "/z.bin:1-  132435\n");
        EXPECT_EQ(result.err, expectedErr) << "-j " << jobs;
        EXPECT_EQ(result.status, 2);
    }
    ::chmod((root + "/shut").c_str(), 0755);
}

// Nested folders with names of 200 bytes, 30 deep: the deeper files' whole paths are longer
// than the system opens by, and the walk must still reach every one of them.
class DeepTree {
public:
    static constexpr int Depth = 30;

    explicit DeepTree(const std::string& top) {
        fs::create_directory(top);
        m_levels.push_back(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int level = 0; level < Depth; ++level) {
            const int at = m_levels.back();
            writeHit(at);
            if (::mkdirat(at, name().c_str(), 0755) != 0) {
                throw std::runtime_error("mkdirat failed");
            }
            m_levels.push_back(::openat(at, name().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
    }
    // Removed from the bottom up through the open folders: no path is short enough to name the
    // deep ones.
    ~DeepTree() {
        for (std::size_t level = m_levels.size() - 1; level > 0; --level) {
            ::unlinkat(m_levels[level - 1], "f.bin", 0);
            ::close(m_levels[level]);
            ::unlinkat(m_levels[level - 1], name().c_str(), AT_REMOVEDIR);
        }
        ::close(m_levels.front());
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    static std::string name() { return std::string(200, 'x'); }

private:
    static void writeHit(int folderFd) {
        const int fd = ::openat(folderFd, "f.bin", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const std::string bytes = std::string(1, '\0') + Hit;
        const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) ==
                                            static_cast<ssize_t>(bytes.size());
        if (fd >= 0) {
            ::close(fd);
        }
        if (!written) {
            throw std::runtime_error("cannot write f.bin");
        }
    }

    std::vector<int> m_levels;
};

TEST(TreeWalk, SearchesATreeDeeperThanThePathLimit) {
    const TempFolder folder;
    const std::string root = folder.path() + "/deep";
    const DeepTree tree(root);
    // "f.bin" sorts before the subfolder's name, so each level's file comes before the deeper
    // ones.
    std::string expected;
    std::string path = root;
    for (int level = 0; level < DeepTree::Depth; ++level) {
        expected += path + "/f.bin:1\n";
        path += "/" + DeepTree::name();
    }
    ASSERT_GT(path.size(), std::size_t{PATH_MAX});
    for (const char* jobs : {"1", "3"}) {
        const auto result = runCommand({"-r", "--count", "-j", jobs, "345", root});
        EXPECT_TRUE(sameOutput(result.out, expected)) << "-j " << jobs;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

// A few hundred files in nested folders with many hits, some failures among them, and one
// file whose lines are more than the output held between threads: every number of threads
// prints exactly what one thread prints.
TEST(ParallelScan, OutputIsTheSameForEveryNumberOfThreads) {
    const TempFolder folder;
    std::mt19937 random(15);
    for (int i = 0; i < 300; ++i) {
        const std::string dir = "tree/d" + std::to_string(i % 7) + "/e" + std::to_string(i % 3);
        fs::create_directories(folder.path() + "/" + dir);
        std::string bytes(1 + random() % 6000, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random() % 4 == 0 ? 0x10 | (random() % 16) : random());
        }
        folder.write(dir + "/f" + std::to_string(i) + ".bin", bytes);
    }
    // 200,000 lines of "0": more than the bytes held for the files after the head.
    folder.write("tree/d3/big.bin", std::string(200'000, '\0'));
    fs::create_symlink("missing", folder.path() + "/tree/d2/dangling");
    const std::string root = folder.path() + "/tree";
    for (const std::vector<std::string>& options : {std::vector<std::string>{"-rL"},
                                                    {"-rL", "--count"},
                                                    {"-rL", "-l"},
                                                    {"-rL", "--json"},
                                                    {"-rL", "-C", "3"},
                                                    {"-rLB1", "--chunk-size=61"}}) {
        const auto run = [&](const std::string& jobs) {
            std::vector<std::string> arguments = options;
            arguments.insert(arguments.end(), {"-j", jobs, "0", root});
            return runCommand(arguments);
        };
        const auto one = run("1");
        ASSERT_GT(one.out.size(), 1000u);
        EXPECT_NE(one.err.find("dangling: Error 53- File not found"), std::string::npos);
        for (const char* jobs : {"2", "4"}) {
            const auto many = run(jobs);
            EXPECT_TRUE(sameOutput(many.out, one.out)) << options.back() << " -j " << jobs;
            EXPECT_EQ(many.err, one.err) << options.back() << " -j " << jobs;
            EXPECT_EQ(many.status, one.status);
        }
    }
}

} // namespace
} // namespace tamrack::cli
