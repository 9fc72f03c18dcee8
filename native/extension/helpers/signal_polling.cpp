// Pending signals handled while memory work runs without the interpreter lock.
#include "native/extension/helpers/signal_polling.hpp"

namespace vorlen::native::extension {
namespace {

// Whether the calling thread is the one threading calls the main thread.
// Without the threading module no thread was started through it, and when
// the answer cannot be had the thread polls anyway: the interpreter's own
// check of pending signals does nothing outside the main thread.
bool is_main_thread() {
  bindings::Ref name = bindings::Ref::steal(PyUnicode_FromString("threading"));
  if (!name) {
    PyErr_Clear();
    return true;
  }
  bindings::Ref threading = bindings::Ref::steal(PyImport_GetModule(name.get()));
  if (!threading) {
    PyErr_Clear();
    return true;
  }
  bindings::Ref main = bindings::Ref::steal(PyObject_CallMethod(threading.get(), "main_thread", nullptr));
  bindings::Ref ident = main ? bindings::Ref::steal(PyObject_GetAttrString(main.get(), "ident")) : bindings::Ref();
  const unsigned long main_ident = ident ? PyLong_AsUnsignedLong(ident.get()) : static_cast<unsigned long>(-1);
  if (PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    return true;
  }
  return main_ident == PyThread_get_thread_ident();
}

}  // namespace

SignalPolling::SignalPolling() : thread_(PyThreadState_Get()), main_thread_(is_main_thread()) {}

bool SignalPolling::poll(void* self) {
  auto& polling = *static_cast<SignalPolling*>(self);
  PyEval_RestoreThread(polling.thread_);
  const bool raised = PyErr_CheckSignals() != 0;
  if (raised) polling.raised_ = bindings::Ref::steal(PyErr_GetRaisedException());
  (void)PyEval_SaveThread();
  return raised;
}

bool SignalPolling::restore_raised() {
  if (!raised_) return false;
  PyErr_SetRaisedException(raised_.release());
  return true;
}

}  // namespace vorlen::native::extension
