// The boundary guard: panics become the module's panic exception; a failure
// while handling one aborts; the lock release always takes the lock back.
#include <gtest/gtest.h>

#include <stdexcept>

#include "bindings/guards.hpp"
#include "bindings/ref.hpp"
#include "support/panic.hpp"

namespace vorlen::bindings {
namespace {

// Starts the interpreter once, before any test. The 0 argument skips installing Python's signal
// handlers.
class Interpreter : public ::testing::Environment {
 public:
  void SetUp() override { Py_InitializeEx(0); }
  // The interpreter stays up: finalising it twice in death-test children is not supported.
};

// Registered during static initialisation; gtest takes ownership of the environment.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Interpreter);

// Each call builds a fresh module with its own panic class. EXPECT macros report failures without
// stopping the test.
Ref make_module() {
  Ref module = Ref::steal(PyModule_New("vorlen._native"));
  EXPECT_TRUE(module);
  EXPECT_EQ(add_panic_class(module.get()), 0);
  return module;
}

// Takes the pending exception, which clears the error indicator, and returns its str() as UTF-8.
// An exception must be set.
std::string current_error_text() {
  PyObject* raised = PyErr_GetRaisedException();
  Ref owned = Ref::steal(raised);
  Ref text = Ref::steal(PyObject_Str(raised));
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(text.get(), &size);
  return std::string(utf8, static_cast<std::size_t>(size));
}

TEST(Guard, PanicBecomesTheModulesPanicException) {
  Ref module = make_module();
  Ref panic_class = Ref::steal(PyObject_GetAttrString(module.get(), "NativePanic"));
  ASSERT_TRUE(panic_class);
  EXPECT_TRUE(PyObject_IsSubclass(panic_class.get(), PyExc_BaseException));
  // The class derives from BaseException but not Exception, so Python code catching Exception does
  // not swallow a panic.
  EXPECT_FALSE(PyObject_IsSubclass(panic_class.get(), PyExc_Exception));

  PyObject* result = guarded(module.get(), []() -> PyObject* { support::panic("row cache invariant broken"); });
  EXPECT_EQ(result, nullptr);
  ASSERT_TRUE(PyErr_ExceptionMatches(panic_class.get()));
  EXPECT_EQ(current_error_text(), "row cache invariant broken");

  // A thrown value that is not a panic, here an int, is also reported through the panic class.
  result = guarded(module.get(), []() -> PyObject* { throw 42; });
  EXPECT_EQ(result, nullptr);
  EXPECT_TRUE(PyErr_ExceptionMatches(panic_class.get()));
  PyErr_Clear();
}

TEST(Guard, EachModuleObjectHasItsOwnPanicClass) {
  Ref first = make_module();
  Ref second = make_module();
  Ref a = Ref::steal(PyObject_GetAttrString(first.get(), "NativePanic"));
  Ref b = Ref::steal(PyObject_GetAttrString(second.get(), "NativePanic"));
  // Each module object gets its own class object.
  EXPECT_NE(a.get(), b.get());
}

TEST(Guard, NullWithoutExceptionIsReportedAsSystemError) {
  Ref module = make_module();
  // A null result with no exception set is turned into SystemError, so Python never sees a bare
  // null.
  EXPECT_EQ(guarded(module.get(), []() -> PyObject* { return nullptr; }), nullptr);
  EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_SystemError));
  PyErr_Clear();
}

TEST(Guard, ValuesPassThrough) {
  Ref module = make_module();
  Ref value = Ref::steal(guarded(module.get(), [] { return PyLong_FromLong(7); }));
  EXPECT_EQ(PyLong_AsLong(value.get()), 7);
}

TEST(GuardDeathTest, FailureWhileHandlingAPanicAborts) {
  // The threadsafe style runs the death statement in a freshly started child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Ref module = make_module();
  EXPECT_DEATH(
      {
        testing::on_panic_handling = [] { throw std::runtime_error("second"); };
        guarded(module.get(), []() -> PyObject* { support::panic("first"); });
      },
      "uncaught panic at ffi boundary");
}

TEST(GilRelease, TakesTheLockBackWhenWorkThrows) {
  Ref module = make_module();
  PyObject* result = guarded(module.get(), []() -> PyObject* {
    // The exception leaves without_gil, and guarded reports its text.
    without_gil([]() -> int { throw std::runtime_error("worker failed"); });
    return nullptr;
  });
  EXPECT_EQ(result, nullptr);
  EXPECT_NE(PyThreadState_Get(), nullptr);  // fatal if the lock were not held
  EXPECT_EQ(current_error_text(), "worker failed");
}

}  // namespace
}  // namespace vorlen::bindings
