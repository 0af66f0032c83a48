#include "platform/threads/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

namespace platform {
namespace {

constexpr int kLanes = 3;

// The pool and lane of the thread that runs this, for OnLane.
thread_local const void* t_pool = nullptr;
thread_local int t_lane = -1;

// The program's pool once it is made.
std::atomic<ThreadPool*> g_programPool{nullptr};
// The pool of the process this one was forked from: it has none of its threads here, and stays
// reachable only so that a leak checker does not count it.
std::atomic<ThreadPool*> g_parentsPool{nullptr};
// Held while the program's pool is made, and across a fork, so that a child never finds it
// held by a thread it does not have.
std::mutex g_making;

// A child made by fork() has only the thread that forked: work sent to the parent's pool would
// wait for ever. It makes a pool of its own at its first use.
void MakeForksStartTheirOwnPool() {
    static const int registered =
        pthread_atfork([] { g_making.lock(); }, [] { g_making.unlock(); },
                       [] {
                           g_parentsPool.store(g_programPool.exchange(nullptr));
                           g_making.unlock();
                       });
    (void)registered;
}

/// The cores this thread may run on: its affinity where the system tells it, else every core.
unsigned UsableCores() noexcept {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace

int WorkerCount() noexcept {
    const unsigned cores = UsableCores();
    int count = cores == 0 ? 1 : static_cast<int>(std::min(cores, 64u));
    // A lower count asked for by the environment: a shared machine, or a fuzzer, where a
    // thread for every picture costs more than the work and blurs its coverage.
    if (const char* asked = std::getenv("MALVOREN_WORKERS")) {
        char* end = nullptr;
        const long n = std::strtol(asked, &end, 10);
        if (end != asked && *end == '\0' && n >= 1 && n < count)
            count = static_cast<int>(n);
    }
    return count;
}

ThreadPool::Shape ThreadPool::Shape::CutTo(int threads) const noexcept {
    Shape cut;
    int left = std::max(threads, 0);
    const auto take = [&left](int wanted) {
        const int taken = std::clamp(wanted, 0, left);
        left -= taken;
        return taken;
    };
    cut.workers = take(workers);
    cut.aside = take(aside);
    cut.upkeep = take(upkeep);
    return cut;
}

struct ThreadPool::Lane {
    ThreadPool* pool = nullptr;
    int index = 0;
    std::mutex mutex;
    std::condition_variable posted;
    std::condition_variable serving;  // a thread of the lane is waiting for work
    std::deque<std::function<void()>> queue;
    bool closing = false;
    std::size_t waiting = 0;         // threads that have begun to serve
    std::vector<pthread_t> threads;  // written before the first post and at the shutdown only
};

void* ThreadPool::Serve(void* opaque) {
    Lane& lane = *static_cast<Lane*>(opaque);
    t_pool = lane.pool;
    t_lane = lane.index;
    std::unique_lock<std::mutex> lock(lane.mutex);
    ++lane.waiting;
    lane.serving.notify_all();
    for (;;) {
        lane.posted.wait(lock, [&lane] { return !lane.queue.empty() || lane.closing; });
        if (lane.queue.empty())
            return nullptr;  // closing, and every piece of work posted before it has run
        {
            const std::function<void()> work = std::move(lane.queue.front());
            lane.queue.pop_front();
            lock.unlock();
            try {
                work();
            } catch (...) {
                // Its poster's to report; the thread stays for the lane's next work.
            }
            // What the work holds (a picture's pixels) is let go here, out of the lock.
        }
        lock.lock();
    }
}

ThreadPool::ThreadPool(Shape shape, std::size_t stackBytes) noexcept {
    const int wanted[kLanes] = {shape.workers, shape.aside, shape.upkeep};
    pthread_attr_t attributes;
    const bool attributed = pthread_attr_init(&attributes) == 0;
    if (attributed)
        pthread_attr_setstacksize(&attributes, stackBytes);
    try {
        m_lanes.reserve(kLanes);
        for (int index = 0; index < kLanes; ++index) {
            m_lanes.push_back(std::make_unique<Lane>());
            Lane& lane = *m_lanes.back();
            lane.pool = this;
            lane.index = index;
            lane.threads.reserve(static_cast<std::size_t>(std::max(wanted[index], 0)));
            for (int i = 0; attributed && i < wanted[index]; ++i) {
                pthread_t thread;
                if (pthread_create(&thread, &attributes, &Serve, &lane) != 0)
                    break;
                lane.threads.push_back(thread);
            }
        }
    } catch (const std::bad_alloc&) {
        // The lanes made so far keep their threads; the others are missing and get none.
    }
    if (attributed)
        pthread_attr_destroy(&attributes);
    // A thread halfway through its start holds locks of the system's (its memory, its
    // thread-local data). A process forked then (a death test, a helper) would wait for them
    // for ever in its child, which has none of the threads that would give them back.
    for (const auto& lane : m_lanes) {
        std::unique_lock<std::mutex> lock(lane->mutex);
        lane->serving.wait(lock, [&lane] { return lane->waiting == lane->threads.size(); });
    }
}

ThreadPool::~ThreadPool() {
    Shutdown();
}

int ThreadPool::Threads(PoolLane lane) const noexcept {
    const auto index = static_cast<std::size_t>(lane);
    if (index >= m_lanes.size())
        return 0;
    const std::lock_guard<std::mutex> lock(m_lanes[index]->mutex);
    return m_lanes[index]->closing ? 0 : static_cast<int>(m_lanes[index]->threads.size());
}

bool ThreadPool::Post(PoolLane lane, std::function<void()> work) noexcept {
    const auto index = static_cast<std::size_t>(lane);
    if (index >= m_lanes.size())
        return false;
    Lane& target = *m_lanes[index];
    {
        const std::lock_guard<std::mutex> lock(target.mutex);
        if (target.closing || target.threads.empty())
            return false;
        try {
            target.queue.push_back(std::move(work));
        } catch (const std::bad_alloc&) {
            return false;  // `work` is as it came, and goes with this call
        }
    }
    target.posted.notify_one();
    return true;
}

bool ThreadPool::OnLane(PoolLane lane) const noexcept {
    return t_pool == this && t_lane == static_cast<int>(lane);
}

void ThreadPool::Shutdown() noexcept {
    for (const auto& lane : m_lanes) {
        std::vector<pthread_t> threads;
        {
            const std::lock_guard<std::mutex> lock(lane->mutex);
            lane->closing = true;
            threads.swap(lane->threads);
        }
        lane->posted.notify_all();
        for (const pthread_t thread : threads)
            pthread_join(thread, nullptr);
    }
}

struct Batch::State {
    std::mutex mutex;
    std::condition_variable ended;
    std::function<void(int)> piece;
    int count = 0;
    int next = 0;     // the next piece to begin
    int running = 0;  // pieces begun and not yet ended
    bool cancelled = false;

    bool Finished() const { return running == 0 && (cancelled || next >= count); }

    /// Takes the next piece: its number, or -1 when none is left.
    int Take() {
        const std::lock_guard<std::mutex> lock(mutex);
        if (cancelled || next >= count)
            return -1;
        ++running;
        return next++;
    }

    /// Runs the piece taken as `number`, and counts it as ended whatever it does.
    void Run(int number) {
        struct Ended {
            State& state;
            ~Ended() {
                bool finished = false;
                {
                    const std::lock_guard<std::mutex> lock(state.mutex);
                    --state.running;
                    finished = state.Finished();
                }
                if (finished)
                    state.ended.notify_all();
            }
        } ended{*this};
        piece(number);
    }
};

Batch::Batch(ThreadPool& pool, PoolLane lane, int count, std::function<void(int)> piece)
    : m_state(std::make_shared<State>()) {
    m_state->piece = std::move(piece);
    m_state->count = std::max(count, 0);
    const int offers = std::min(m_state->count, pool.Threads(lane));
    for (int i = 0; i < offers; ++i) {
        // A thread that comes to the offer after the last piece was taken finds nothing to do,
        // and never touches the pieces, which may be gone by then.
        if (!pool.Post(lane, [state = m_state] {
                for (int number = state->Take(); number >= 0; number = state->Take())
                    state->Run(number);
            }))
            break;
        ++m_offered;
    }
}

Batch::~Batch() {
    Cancel();
    Wait();
    // No piece can begin any more: what the pieces hold goes with the batch, not with the last
    // thread that comes to its offer.
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->piece = nullptr;
}

int Batch::Offered() const noexcept {
    return m_offered;
}

bool Batch::RunNextHere() {
    const int number = m_state->Take();
    if (number < 0)
        return false;
    m_state->Run(number);
    return true;
}

void Batch::Cancel() noexcept {
    bool finished = false;
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->cancelled = true;
        finished = m_state->Finished();
    }
    if (finished)
        m_state->ended.notify_all();
}

bool Batch::WaitFor(std::chrono::nanoseconds turn) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->ended.wait_for(lock, turn, [this] { return m_state->Finished(); });
}

void Batch::Wait() {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->ended.wait(lock, [this] { return m_state->Finished(); });
}

ThreadPool& StartProgramPool(ThreadPool::Shape shape) {
    // Made once, by the first caller, and never destroyed: its threads serve until the process
    // ends. Joined among the statics, a thread to which Qt gave data of its own would free it
    // after Qt's statics are gone, a crash on the way out; and a write that a static waits for
    // at the end still finds its thread.
    const std::lock_guard<std::mutex> making(g_making);
    if (ThreadPool* const made = g_programPool.load(std::memory_order_acquire))
        return *made;
    MakeForksStartTheirOwnPool();
    ThreadPool* const pool = new ThreadPool(shape);
    g_programPool.store(pool, std::memory_order_release);
    return *pool;
}

ThreadPool& ProgramPool() {
    // Every parallel loop asks: the wish, which reads the cores, only until the pool is made.
    if (ThreadPool* const pool = g_programPool.load(std::memory_order_acquire))
        return *pool;
    return StartProgramPool(ProgramPoolWish(true));
}

ThreadPool::Shape ProgramPoolWish(bool window) noexcept {
    return ThreadPool::Shape{WorkerCount(), window ? 1 : 0, window ? 1 : 0};
}

}  // namespace platform
