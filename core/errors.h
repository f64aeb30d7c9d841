#pragma once
#include <QString>
#include <functional>
#include <stdexcept>
#include <type_traits>

namespace tarvo {

// An error that stops the handler it happens in; the guard shows its text in a box.
class Error : public std::runtime_error {
  public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

  private:
    QString text_;
};

// The database refused a statement.
class DbError : public Error {
  public:
    using Error::Error;
};

// A typed value could not be read as a number or date.
class ConvertError : public Error {
  public:
    using Error::Error;
};

// The message of a file that could not be written: its name and the reason in Chinese. The
// reason is the system's text (the usual ones put into Chinese).
QString cannotCreateFileText(const QString& path, const QString& reason);

// Runs fn; a tarvo::Error or any std::exception becomes an error box and ends the handler.
// Returns false when fn was stopped by an error.
bool runGuarded(const std::function<void()>& fn);

// Wraps a handler so that no exception crosses the event loop. The handler may take the
// signal's arguments or none.
template <typename F>
auto guard(F fn) {
    return [fn](auto&&... args) {
        if constexpr (std::is_invocable_v<const F&, decltype(args)...>)
            runGuarded([&] { fn(std::forward<decltype(args)>(args)...); });
        else
            runGuarded([&] { fn(); });
    };
}

}  // namespace tarvo
