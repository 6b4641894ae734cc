#pragma once

// The component layer of the suite: a small stand-in for the component object model that the
// deliverables use to create each other's in-process components, call them late-bound and
// receive their events.
//
//   guid.h              GUID, IID, CLSID; braced text form
//   hresult.h           HRESULT and the status codes
//   bstr.h              Bstr, the counted wide string of interfaces; UTF-8 conversions
//   unknown.h           IUnknown, ComPtr
//   dispatch.h          IDispatch, Variant, DISPPARAMS, ChangeType
//   object.h            Object<I...>: reference counting and QueryInterface for implementations
//   dispatch_object.h   Dispatch<I, methods...>: IDispatch through type information
//   type_library.h      type-library descriptions and their text form
//   type_info.h         ITypeLib, ITypeInfo; loading and registering libraries
//   connection_point.h  connection points and event sinks
//   runtime.h           creation by class id or ProgID, OleRun, unloading
//   server.h            in-process servers: class table, registration, the four exports
//
// Clients include this header; servers include server.h as well.

#include "platform/com/connection_point.h"
#include "platform/com/dispatch_object.h"
#include "platform/com/object.h"
#include "platform/com/runtime.h"
#include "platform/com/type_info.h"
