// Type objects are process-wide: the module refuses every interpreter but
// the first, so one set of types serves every import.
#include "module/native_types.h"

#include <cstddef>
#include <iterator>
#include <string>

#include "module/card_pool_object.h"
#include "module/engine_object.h"
#include "module/errors.h"
#include "module/user_data_object.h"

namespace vdz::py {
namespace {

// One row per class, in the enumeration's order: a class's name, its
// specification and its type object are found by the same index, so no
// lookup has a path for a value outside the enumeration that another lacks.
struct ClassRow {
    const char* name;
    PyType_Spec& (*spec)();
    PyObject* type;
};

ClassRow class_rows[] = {
    {"NativeEngine", engine_type_spec, nullptr},
    {"NativeUserData", user_data_type_spec, nullptr},
    {"NativeCardPool", card_pool_type_spec, nullptr},
};
static_assert(static_cast<std::size_t>(NativeClass::CardPool) + 1 == std::size(class_rows));

ClassRow& row_of(NativeClass native_class) {
    return class_rows[static_cast<std::size_t>(native_class)];
}

}  // namespace

const char* native_class_name(NativeClass native_class) {
    return row_of(native_class).name;
}

PyTypeObject* native_type(NativeClass native_class) {
    ClassRow& row = row_of(native_class);
    if (!row.type) row.type = PyType_FromSpec(&row.spec());
    return reinterpret_cast<PyTypeObject*>(row.type);
}

PyObject* allocate_instance(PyTypeObject* type) {
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    if (!alloc) alloc = PyType_GenericAlloc;
    PyObject* self = alloc(type, 0);
    if (!self) raise_pending_error();
    return self;
}

void free_instance(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    if (!free_slot) free_slot = PyObject_Free;
    free_slot(self);
    Py_DECREF(type);
}

int is_instance_of(PyObject* value, NativeClass native_class) {
    PyTypeObject* type = native_type(native_class);
    if (!type) {
        raise_panic(std::string("failed to create type object for ") +
                    native_class_name(native_class));
        return -1;
    }
    return PyObject_TypeCheck(value, type) ? 1 : 0;
}

}  // namespace vdz::py
