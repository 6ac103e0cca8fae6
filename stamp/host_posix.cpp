#include "host.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sk_host {

bool read_file(const std::string &path, size_t max, std::string &data, std::string &why)
{
    // Not blocking: opening a pipe that no one writes would wait forever.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = strerror(errno);
        return false;
    }
    struct stat st;
    // Asking the descriptor describes the very file that will be read, even if path is given to
    // another one meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        close(fd);
        return false;
    }
    const std::string too_large = "larger than " + std::to_string(max) + " bytes";
    if ((unsigned long long)st.st_size > max) {
        why = too_large;
        close(fd);
        return false;
    }
    data.clear();
    data.reserve((size_t)st.st_size);
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Taken before close, which may change errno.
            why = strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        // It may grow while it is read.
        if ((size_t)n > max - data.size()) {
            why = too_large;
            close(fd);
            return false;
        }
        // The test above keeps data.size() at most max, so the subtraction there never wraps.
        data.append(buf, (size_t)n);
    }
    close(fd);
    return true;
}

bool replace_file(const std::string &path, const std::string &data, std::string &why)
{
    std::string tmp;
    int fd = -1;
    // O_EXCL refuses a name already in use, and only that refusal moves on to the next:
    // out.sk-tmp1234-0, then out.sk-tmp1234-1, up to 100 names.
    for (int i = 0; i < 100 && fd < 0; i++) {
        tmp = path + ".sk-tmp" + std::to_string((long)getpid()) + "-" + std::to_string(i);
        // 0777 less the umask, as a linker makes its output.
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777);
        if (fd < 0 && errno != EEXIST) {
            why = strerror(errno);
            return false;
        }
    }
    if (fd < 0) {
        why = strerror(EEXIST);
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = strerror(errno);
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        // write may take fewer bytes than asked; the loop goes on from there.
        done += (size_t)n;
    }
    // Some file systems report a failed write only at close, so this must succeed before the old
    // file is replaced.
    if (close(fd) != 0) {
        why = strerror(errno);
        unlink(tmp.c_str());
        return false;
    }
    // The temporary file lies in the same directory, since rename cannot cross file systems.
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        why = strerror(errno);
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

void remove_file(const std::string &path)
{
    unlink(path.c_str());
}

std::string self_path()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // readlink cuts a long path silently and adds no NUL, so a full buffer may hold a cut path and
    // is refused.
    if (n <= 0 || (size_t)n >= sizeof buf)
        return "";
    return std::string(buf, (size_t)n);
}

std::string cwd()
{
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool is_file(const std::string &path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts as one.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_dir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string find_in_dir(const std::string &dir, const std::string &name)
{
    std::string exact = dir + "/" + name;
    if (is_file(exact))
        return exact;
    // A Windows import names its DLL in any case: KERNEL32.dll is wine's
    // kernel32.dll.
    DIR *d = opendir(dir.c_str());
    if (!d)
        return "";
    std::string found;
    while (struct dirent *e = readdir(d)) {
        if (strlen(e->d_name) == name.size() && strcasecmp(e->d_name, name.c_str()) == 0 &&
            is_file(dir + "/" + e->d_name)) {
            found = dir + "/" + e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

} // namespace sk_host

int main(int argc, char **argv)
{
    return sk_launcher_main(argc, argv);
}
