/*
 * Keeps a fixed set of OCR engines. The constructor loads them in parallel, and Acquire hands one
 * out inside a Lease. The Lease's destructor gives the engine back through Return, which wakes one
 * waiting Acquire. The mutex guards idle_, the state shared between threads.
 */
#include "service/engine/engine_pool.h"

#include <exception>
#include <thread>

namespace vt::ocrd {

EnginePool::EnginePool(std::size_t count, const std::string& languages) {
    std::vector<std::unique_ptr<OcrEngine>> engines(count);
    std::vector<std::exception_ptr> errors(count);
    {
        // The jthreads join when this block ends. That keeps the lambdas' references to engines
        // and errors valid and finishes every load before the errors are checked.
        std::vector<std::jthread> loaders;
        for (std::size_t i = 0; i < count; ++i) {
            loaders.emplace_back([&, i] {
                try {
                    engines[i] = std::make_unique<OcrEngine>(languages);
                } catch (...) {
                    errors[i] = std::current_exception();
                }
            });
        }
    }
    for (const auto& error : errors) {
        // Rethrows the lowest-index error. Any engines already loaded are freed with the local
        // vector, and idle_ stays empty.
        if (error) std::rethrow_exception(error);
    }
    idle_ = std::move(engines);
}

EnginePool::Lease::Lease(EnginePool& pool, std::unique_ptr<OcrEngine> engine)
    : pool_(pool), engine_(std::move(engine)) {}

// The pool must outlive every lease, because the destructor calls back into it.
EnginePool::Lease::~Lease() {
    pool_.Return(std::move(engine_));
}

EnginePool::Lease EnginePool::Acquire() {
    std::unique_lock lock(mutex_);
    // The predicate is rechecked after each wake-up. Engines come off the back, so the most
    // recently returned one is reused first.
    returned_.wait(lock, [this] { return !idle_.empty(); });
    std::unique_ptr<OcrEngine> engine = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(engine));
}

void EnginePool::Return(std::unique_ptr<OcrEngine> engine) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(engine));
    }
    // Notifying after the lock is released lets the woken thread take the mutex at once.
    returned_.notify_one();
}

}  // namespace vt::ocrd
