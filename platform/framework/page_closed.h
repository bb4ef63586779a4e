#pragma once

namespace fw {

// Thrown into a coroutine that must not go on because the page (or other context) it works
// for has gone. It deliberately does not derive from std::exception, so the screens'
// `catch (const std::exception &)` error handlers let it pass; QCoro stores it in the task,
// so a coroutine that nobody awaits simply ends. Do not swallow it with `catch (...)`.
struct PageClosed {};

}  // namespace fw
