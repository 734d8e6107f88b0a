#pragma once
// Where the two standard libraries the game is built with differ: GCC 12's libstdc++ on the
// desktop and the libc++ 13 that comes with the browser build's clang 14. Only this header knows;
// the rest of the code writes engine::compat:: names and builds the same from one source.
#include <cstddef>
#include <iterator>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::compat {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::compat
#else
#include <experimental/coroutine>
namespace engine::compat {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::compat
// Clang 14 finds the coroutine traits under std::experimental, as libc++ 13 puts them, and warns at
// every coroutine that it will stop looking there in the next release. Nothing else is silenced,
// and only where this header is included.
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif

namespace engine::compat {

// The elements of a container of pointers that are a T, as T*, found as the view is walked (so a
// view taken early sees what is added later): std::views::filter then transform with a
// dynamic_cast, which libc++ 13 lacks. The container must outlive the view.
template <class T, class Container>
class DynamicCastView {
    using Inner = decltype(std::begin(std::declval<const Container&>()));

public:
    explicit DynamicCastView(const Container& c) : c_(&c) {}

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;

        iterator() = default;
        iterator(Inner at, Inner end) : at_(at), end_(end) { skip(); }
        T* operator*() const { return dynamic_cast<T*>(*at_); }
        iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& o) const { return at_ == o.at_; }

    private:
        void skip() {
            while (at_ != end_ && dynamic_cast<T*>(*at_) == nullptr) ++at_;
        }
        Inner at_{}, end_{};
    };

    iterator begin() const { return iterator(std::begin(*c_), std::end(*c_)); }
    iterator end() const { return iterator(std::end(*c_), std::end(*c_)); }
    bool empty() const { return begin() == end(); }

private:
    const Container* c_;
};

template <class T, class Container>
DynamicCastView<T, Container> dynamicCastView(const Container& c) {
    return DynamicCastView<T, Container>(c);
}

}  // namespace engine::compat
