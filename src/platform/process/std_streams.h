#pragma once

#include <streambuf>

/// Standard output and standard error are never a way to die: a reader that went away
/// (`malvoren … 2>&1 | head -1`) or a full device (`2>/dev/full`) must not end a job half-way
/// and leave its hidden files. A message that cannot be written is dropped, and the job
/// finishes or fails as it would have.
namespace platform {

/// Makes SIGPIPE harmless (a write to a pipe without a reader then fails with EPIPE), unless
/// the process was started ignoring it, and puts `std::cout` and `std::cerr` on buffers that
/// drop what cannot be written, so that neither stream ever goes bad and a later message still
/// goes out. An empty handler rather than SIG_IGN: programs the tool starts get the default
/// back at exec, as they expect.
void GuardStandardStreams();

/// Writes out what `std::cout`, `std::cerr` and the C streams still hold: before the process
/// leaves without the run-time's own ending (`std::_Exit`) or becomes another program (`execv`),
/// either of which would drop it.
void FlushStandardStreams();

/// A stream buffer that writes to a file descriptor and drops whatever the descriptor does not
/// take (a closed pipe, a full device, a write that a stop signal cut short). It reports every
/// write as done, so the stream that uses it never goes bad. Buffered up to `bufferSize`
/// bytes; 0 writes at once.
class DroppingFdBuffer : public std::streambuf {
public:
    DroppingFdBuffer(int fd, std::size_t bufferSize);
    ~DroppingFdBuffer() override;
    DroppingFdBuffer(const DroppingFdBuffer&) = delete;
    DroppingFdBuffer& operator=(const DroppingFdBuffer&) = delete;

    /// The number of bytes that could not be written and were dropped.
    std::size_t Dropped() const noexcept { return m_dropped; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void Send(const char* bytes, std::size_t n) noexcept;

    int m_fd;
    char* m_buffer = nullptr;
    std::size_t m_size = 0;
    std::size_t m_dropped = 0;
};

}  // namespace platform
