// Tests only: an object a class's fixture makes and only the fixture's own
// file can see inside, owned by the test that asked for it.
#pragma once

#include <memory>

// The fixture's header declares the instantiation for its T extern, so that
// no test instantiates the deletion where T is incomplete, and the fixture's
// file, where T is whole, instantiates it.
template <class T>
struct test_object_free {
  void operator()(T* object) const;
};
template <class T>
void test_object_free<T>::operator()(T* object) const {
  delete object;
}
template <class T>
using test_object_ptr = std::unique_ptr<T, test_object_free<T>>;
