// Queues work as a Tcl event to the interface thread and waits on a future.
#include "tk/ui_call.h"

#include <future>
#include <stdexcept>

namespace velmora::tk {

namespace {

struct Job {
  std::function<void()> work;
  std::promise<void> done;
  std::shared_ptr<UiCall::State> state;
};

// Tcl frees the event with ckfree after the handler returns 1, so it must be a
// plain struct whose first member is the Tcl_Event header.
struct JobEvent {
  Tcl_Event header;
  Job* job;
};

int run_job(Tcl_Event* event, int /*flags*/) {
  Job* job = reinterpret_cast<JobEvent*>(event)->job;
  try {
    if (!job->state->open.load()) throw std::runtime_error("the browser window has closed");
    job->work();
    job->done.set_value();
  } catch (...) {
    job->done.set_exception(std::current_exception());
  }
  delete job;
  return 1;
}

void run_on(const std::shared_ptr<UiCall::State>& state, std::function<void()> work) {
  if (!state->open.load()) throw std::runtime_error("the browser window has closed");
  if (Tcl_GetCurrentThread() == state->thread) {
    work();
    return;
  }
  auto* job = new Job{std::move(work), {}, state};
  std::future<void> done = job->done.get_future();
  auto* event = reinterpret_cast<JobEvent*>(ckalloc(sizeof(JobEvent)));
  event->header.proc = run_job;
  event->header.nextPtr = nullptr;
  event->job = job;
  Tcl_ThreadQueueEvent(state->thread, &event->header, TCL_QUEUE_TAIL);
  Tcl_ThreadAlert(state->thread);
  done.get();
}

int ignore_event(Tcl_Event*, int) { return 1; }

}  // namespace

UiCall::UiCall() : m_state(std::make_shared<State>()) {
  m_state->thread = Tcl_GetCurrentThread();
  // Tcl creates the locks of a thread's event queue on first use, without
  // synchronising with other threads. Using them once here, before any worker
  // exists, makes them exist before a worker can reach them.
  auto* warm_up = static_cast<Tcl_Event*>(static_cast<void*>(ckalloc(sizeof(Tcl_Event))));
  warm_up->proc = ignore_event;
  warm_up->nextPtr = nullptr;
  Tcl_ThreadQueueEvent(m_state->thread, warm_up, TCL_QUEUE_TAIL);
}

UiCall::~UiCall() { m_state->open.store(false); }

void UiCall::run_and_wait(std::function<void()> work) const { run_on(m_state, std::move(work)); }

std::function<void(std::function<void()>)> UiCall::handle() const {
  return [state = m_state](std::function<void()> work) { run_on(state, std::move(work)); };
}

}  // namespace velmora::tk
