#include "child.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <tuple>
#include <unistd.h>

namespace harness {

Child::Child(const Launch& launch, Stdin in, Stdout out)
{
    Fd child_in;
    if (in == Stdin::Pipe)
        std::tie(child_in, in_) = make_pipe();
    Fd child_out;
    if (out == Stdout::Pipe)
        std::tie(out_, child_out) = make_pipe();
    else if (!(child_out = Fd(open("/dev/full", O_WRONLY | O_CLOEXEC))))
        throw std::runtime_error("cannot open /dev/full");
    Fd child_err;
    std::tie(err_, child_err) = make_pipe();

    // Default signal handling comes with the core, so that a reader that
    // goes away ends the program as it would under a shell; the group of its
    // own lets a timeout end the grandchildren too (Wine runs the command
    // processor as one).
    process_.emplace(launch, Process::Group::Own, [&] {
        if (child_in)
            place(child_in.get(), STDIN_FILENO);
        else
            close(STDIN_FILENO);
        place(child_out.get(), STDOUT_FILENO);
        place(child_err.get(), STDERR_FILENO);
    });
    if (in_)
        fcntl(in_.get(), F_SETFL, O_NONBLOCK);
}

bool Child::holds_open(const std::filesystem::path& file) const
{
    std::error_code error;
    auto wanted = std::filesystem::canonical(file, error);
    if (error)
        return false;
    auto fds = std::filesystem::path("/proc") / std::to_string(process_->pid()) / "fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target == wanted)
            return true;
    }
    return false;
}

void Child::send(std::string_view bytes)
{
    pending_.append(bytes);
    pump(clock::now());
}

void Child::close_stdin()
{
    close_requested_ = true;
    pump(clock::now());
}

void Child::write_pending()
{
    ssize_t n = write(in_.get(), pending_.data(), pending_.size());
    if (n > 0) {
        pending_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EPIPE) {
        // The child closed its end: what it never reads is dropped.
        pending_.clear();
        in_.reset();
    }
}

void Child::drain(Fd& from, std::string& into)
{
    char buffer[65536];
    ssize_t n = read(from.get(), buffer, sizeof buffer);
    if (n > 0)
        into.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
        from.reset();
}

// One round of I/O: writes what is queued, reads what has arrived, reaps the
// child when it has exited. Returns at `deadline` or sooner when a round made
// progress.
void Child::pump(clock::time_point deadline)
{
    if (in_ && pending_.empty() && close_requested_)
        in_.reset();

    std::vector<pollfd> fds;
    if (in_ && !pending_.empty())
        fds.push_back({in_.get(), POLLOUT, 0});
    if (out_)
        fds.push_back({out_.get(), POLLIN, 0});
    if (err_)
        fds.push_back({err_.get(), POLLIN, 0});
    process_->poll(fds, deadline, outcome_);

    for (const auto& p : fds) {
        if (p.revents == 0)
            continue;
        if (p.fd == in_.get())
            write_pending();
        else if (p.fd == out_.get())
            drain(out_, outcome_.out);
        else if (p.fd == err_.get())
            drain(err_, outcome_.err);
    }
    if (in_ && pending_.empty() && close_requested_)
        in_.reset();
}

bool Child::wait_for(const std::function<bool(const std::string&)>& done, milliseconds timeout)
{
    auto deadline = clock::now() + timeout;
    while (!done(outcome_.out)) {
        if (clock::now() >= deadline || (process_->reaped() && !out_))
            return done(outcome_.out);
        pump(deadline);
    }
    return true;
}

bool Child::wait_for_output(std::string_view expected, milliseconds timeout)
{
    return wait_for([&](const std::string& out) { return out.size() >= expected.size(); },
                    timeout) &&
           outcome_.out == expected;
}

bool Child::still_running_after(milliseconds span)
{
    auto deadline = clock::now() + span;
    while (!process_->reaped() && clock::now() < deadline)
        pump(deadline);
    return !process_->reaped();
}

Outcome Child::finish(milliseconds timeout)
{
    auto deadline = clock::now() + timeout;
    while (!process_->reaped() || out_ || err_) {
        if (clock::now() >= deadline) {
            process_->give_up(outcome_);
            break;
        }
        pump(deadline);
    }
    return outcome_;
}

Outcome run(const Launch& launch, std::string_view input, milliseconds timeout)
{
    Child child(launch);
    child.send(input);
    child.close_stdin();
    return child.finish(timeout);
}

} // namespace harness
