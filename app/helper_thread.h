// A second thread that runs one job at a time for its owner: started with
// start(), waited for with finish(). Between jobs it spins a little while,
// so that a job posted soon after the last one starts at once, then sleeps
// on a condition variable (not std::atomic's wait: where the system has no
// futex, as on Windows, GCC 12's library builds that wait on a shared
// condition variable without holding its mutex, and a wake-up can be lost).
// Where threads cannot be had (a build without them, or the system refusing
// one), available() is false and the owner does the work itself.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace app {

class helper_thread {
  public:
    using job = void (*)(void* context);

    helper_thread();
    helper_thread(const helper_thread&) = delete;
    helper_thread& operator=(const helper_thread&) = delete;
    ~helper_thread();

    bool available() const { return running_; }
    // Hands job(context) to the helper and returns at once; the job must not
    // be running. Only for an available helper.
    void start(job work, void* context);
    // Waits until the job last started has returned.
    void finish();

  private:
    void serve();
    void wake();

    std::atomic<uint32_t> posted_{0};  // jobs started
    std::atomic<uint32_t> done_{0};    // jobs finished
    std::atomic<bool> asleep_{false};  // set and read under sleeping_: the helper waits on wake_, or is about to
    std::mutex sleeping_;
    std::condition_variable wake_;
    std::atomic<bool> stopping_{false};
    job work_ = nullptr;
    void* context_ = nullptr;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace app
