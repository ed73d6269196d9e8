// The argument of a message sent by method name. Holds nothing, or one value of any type;
// receivers declare the type they take (bool, int, float, Vec2, GameObject*, std::string, or
// any struct such as a contact record) and numbers convert between bool, int and float.
#pragma once

#include <any>
#include <string>
#include <type_traits>

namespace dt {

class MessageArg {
public:
    MessageArg() = default;
    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, MessageArg>) MessageArg(T&& v) : value_(std::forward<T>(v)) {}
    MessageArg(const char* s) : value_(std::string(s)) {}
    // Refers to v without copying it (v must outlive the send); receivers see it as a T.
    template <class T> static MessageArg borrow(const T& v) {
        MessageArg a;
        a.value_ = Borrowed<T>{&v};
        return a;
    }

    bool empty() const { return !value_.has_value(); }
    const std::any& any() const { return value_; }

    // The held value if it is exactly a T (held or borrowed), or nullptr.
    template <class T> const T* ptr() const {
        if (const T* p = std::any_cast<T>(&value_)) return p;
        if (const Borrowed<T>* b = std::any_cast<Borrowed<T>>(&value_)) return b->p;
        return nullptr;
    }

    // Copies the held value as T (with the number conversions) to out; false when it is none.
    template <class T> bool get(T& out) const {
        if (const T* p = ptr<T>()) {
            out = *p;
            return true;
        }
        if constexpr (std::is_arithmetic_v<T>) {
            if (auto* b = std::any_cast<bool>(&value_)) {
                out = static_cast<T>(*b);
                return true;
            }
            if (auto* i = std::any_cast<int>(&value_)) {
                out = static_cast<T>(*i);
                return true;
            }
            if (auto* f = std::any_cast<float>(&value_)) {
                out = static_cast<T>(*f);
                return true;
            }
            if (auto* d = std::any_cast<double>(&value_)) {
                out = static_cast<T>(*d);
                return true;
            }
        }
        return false;
    }

private:
    template <class T> struct Borrowed { const T* p; };
    std::any value_;
};

}  // namespace dt
