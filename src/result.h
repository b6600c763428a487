// What a call of the library's modern layer gives back: the value it made,
// or the reason it could not, never both. The reason is the error_info the
// library's other calls leave in last_error(), carried here instead, so
// that it cannot be overwritten by a later call or read on another thread.
//
//     quorvex::result<quorvex::shape> ball = quorvex::shape::from_file("ball.s3d");
//     if (!ball) std::puts(ball.error().describe().c_str());  // "ball.s3d: byte 292: ..."
//     else renderer.draw(*ball, {160, 100, 256});
//
// Results are [[nodiscard]]: ignoring one is a warning. value(), * and ->
// are for a result that holds a value; on one that holds a reason they
// stop the program (std::abort), as reading an empty optional would be
// undefined. A result owns what it holds and is moved, or copied when its
// value can be.
#pragma once
#include <quorvex/version.h>
#include <cstdlib>
#include <optional>
#include <utility>
#include <quorvex/error.h>

namespace quorvex {

// The value a call made, or the error_info saying why it could not.
template <class T> class [[nodiscard]] result {
  public:
    // A result holding a value.
    result(T value) : value_(std::move(value)) {}
    // A result holding the reason; a reason without a message is made to say
    // "failed" so that a failed result always says something.
    result(error_info reason) : reason_(std::move(reason)) {
        if (reason_.message.empty()) reason_.message = "failed";
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    T& value() & { return checked(); }
    const T& value() const& { return checked(); }
    T&& value() && { return std::move(checked()); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The reason; an empty error_info (false) when the result holds a value.
    const error_info& error() const { return reason_; }

  private:
    T& checked() {
        if (!ok()) std::abort();
        return *value_;
    }
    const T& checked() const {
        if (!ok()) std::abort();
        return *value_;
    }

    std::optional<T> value_;
    error_info reason_;
};

// A call that makes nothing: done, or the reason it was not.
template <> class [[nodiscard]] result<void> {
  public:
    result() = default;
    result(error_info reason) : reason_(std::move(reason)) {
        if (reason_.message.empty()) reason_.message = "failed";
    }

    bool ok() const { return !reason_; }
    explicit operator bool() const { return ok(); }
    const error_info& error() const { return reason_; }

  private:
    error_info reason_;
};

}  // namespace quorvex
