// A stand-in for a job-control shell on a test terminal: runs one program as
// the terminal's foreground job, in a process group of its own with this
// process as its parent in the same session, so that Ctrl-Z stops it as it
// would under a shell. Unlike a shell it never touches the terminal's mode,
// so the tests see the mode exactly as the program leaves it.
//
// Usage: terminal-session PROGRAM [ARG...], started as a session leader with
// the terminal as its controlling terminal on descriptors 0 to 2 and a pipe on
// descriptor 3, to which it writes records of two ints: {0, the job's pid},
// then {1, a wait status} for every stop, continue and the job's end.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int report_fd = 3;

void report(int what, int value)
{
    int record[2] = {what, value};
    ssize_t ignored = write(report_fd, record, sizeof record);
    (void)ignored;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    fcntl(report_fd, F_SETFD, FD_CLOEXEC);
    // Giving the terminal to the job from the background is allowed only
    // while SIGTTOU is ignored.
    signal(SIGTTOU, SIG_IGN);

    int go[2];
    if (pipe2(go, O_CLOEXEC) != 0)
        return 2;
    pid_t job = fork();
    if (job < 0)
        return 2;
    if (job == 0) {
        setpgid(0, 0);
        close(go[1]);
        // Waits until the terminal is the job's, or its first read of it
        // could stop it.
        char ready;
        while (read(go[0], &ready, 1) < 0 && errno == EINTR) {
        }
        signal(SIGTTOU, SIG_DFL);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    ssize_t ignored = write(go[1], "g", 1);
    (void)ignored;
    close(go[0]);
    close(go[1]);
    report(0, job);

    // The terminal is the job's now: holding none of its descriptors lets the
    // other side see the end as soon as the job's last one closes.
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        dup2(null, fd);
    if (null > 2)
        close(null);

    for (;;) {
        int status = 0;
        pid_t got = waitpid(job, &status, WUNTRACED | WCONTINUED);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return 2;
        report(1, status);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return 0;
    }
}
