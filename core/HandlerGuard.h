#pragma once

#include "CatalogueError.h"

#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// The edge of every slot, timer and event handler that can fail: nothing unwinds into Qt's
// event loop. An error is shown in one error box; one raised while that box is still open
// (a timer behind it, say) is written to the log instead, so boxes never stack.
void reportHandlerError(const QString& message);
// Where errors go that are not shown; the program's log once it has one.
void setHandlerErrorLog(std::function<void(const QString&)> log);
// True while an error box of reportHandlerError is open.
bool handlerErrorShowing();
// Writes the engine's own text of an error to the log, when it has one; the box shows only its
// plain words.
void logErrorDetail(const CatalogueError& error);

// Runs `body` and reports what it raises; true when it ran to its end, so that a caller that goes
// on after the box can tell.
template <typename F> bool guarded(F&& body) noexcept
{
    try {
        std::forward<F>(body)();
        return true;
    } catch (const CatalogueError& error) {
        logErrorDetail(error);
        reportHandlerError(error.message());
    } catch (const std::exception& error) {
        reportHandlerError(QString::fromUtf8(error.what()));
    } catch (...) {
        reportHandlerError(QStringLiteral("Unknown error"));
    }
    return false;
}

namespace detail {
// Calls `body` with the signal's arguments when it takes them, else without.
template <typename F, typename... Args> void callSlotBody(const F& body, Args&&... args)
{
    if constexpr (std::is_invocable_v<const F&, Args...>)
        body(std::forward<Args>(args)...);
    else
        body();
}
} // namespace detail

// A slot that runs `body` through guarded(): connect(sender, &S::signal, context, guardedSlot(f)).
// The signal's arguments are passed when `body` takes them. The call is constrained and returns
// void, so that Qt, trying fewer arguments to find how many `body` takes, never instantiates a
// call that cannot be made.
template <typename F> auto guardedSlot(F body)
{
    return [body = std::move(body)](auto&&... args) -> void requires(
                                                        std::is_invocable_v<const F&, decltype(args)...> ||
                                                        std::is_invocable_v<const F&>)
    {
        guarded([&] { detail::callSlotBody(body, std::forward<decltype(args)>(args)...); });
    };
}
