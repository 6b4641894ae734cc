"""Reading request envelopes and writing answers the way an ASMX service does.

Requests are read with xml.etree. What a lenient .NET service would silently accept but the
contract does not allow (a missing parameter, a parameter out of order or in the wrong
namespace) is still accepted, and noted in the call's list of problems so tests can see it.
"""

import base64
import binascii
import re
import xml.etree.ElementTree as ET

from . import contract
from .contract import ARRAYS, MEDIA_STYLES, RECORDS, SOAP_ENV, TNS, XSI

_XML_DECLARATION = '<?xml version="1.0" encoding="utf-8"?>'
_ENVELOPE_OPEN = (
    '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" '
    'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
    'xmlns:xsd="http://www.w3.org/2001/XMLSchema"><soap:Body>'
)
_ENVELOPE_CLOSE = "</soap:Body></soap:Envelope>"

_INT_MIN = -(2**31)
_INT_MAX = 2**31 - 1
_INT_TEXT = re.compile(r"[+-]?[0-9]+")


class ClientFault(Exception):
    """The request cannot be read; the service answers with a soap:Client fault."""


def _local(tag):
    return tag.rsplit("}", 1)[-1]


def _namespace(tag):
    return tag[1:].split("}", 1)[0] if tag.startswith("{") else ""


def _is_nil(elem):
    return elem.get(f"{{{XSI}}}nil", "").strip() in ("1", "true")


def read_request(body, operation):
    """Returns (params, problems) for the operation, or raises ClientFault."""
    if b"<!DOCTYPE" in body or b"<!doctype" in body:
        raise ClientFault("Server was unable to read request. ---> DTD is prohibited in this XML document.")
    try:
        root = ET.fromstring(body)
    except ET.ParseError as error:
        raise ClientFault(f"Server was unable to read request. ---> There is an error in XML document {error.position}.")
    if root.tag != f"{{{SOAP_ENV}}}Envelope":
        raise ClientFault(f"Server was unable to read request. ---> <{_local(root.tag)}> is not a SOAP 1.1 envelope.")
    problems = []
    bodies = [child for child in root if child.tag == f"{{{SOAP_ENV}}}Body"]
    if len(bodies) != 1:
        raise ClientFault("Server was unable to read request. ---> The envelope holds no single soap:Body.")
    for child in root:
        if child.tag != f"{{{SOAP_ENV}}}Body":
            problems.append(f"envelope holds <{_local(child.tag)}> besides the body")
    elements = list(bodies[0])
    if len(elements) != 1:
        raise ClientFault(f"Server was unable to read request. ---> The body holds {len(elements)} elements.")
    request = elements[0]
    if request.tag != f"{{{TNS}}}{operation.name}":
        raise ClientFault(
            f"Server was unable to read request. ---> <{_local(request.tag)} xmlns='{_namespace(request.tag)}'> "
            "was not expected.")
    params = _read_fields(request, operation.params, operation.name, problems)
    return params, problems


def _read_fields(elem, fields, path, problems):
    values = {name: contract.default_value(kind) for name, kind in fields}
    names = [name for name, _ in fields]
    seen = set()
    position = 0
    if elem.text and elem.text.strip():
        problems.append(f"{path} holds text {elem.text.strip()!r}")
    for child in elem:
        name = _local(child.tag)
        if _namespace(child.tag) != TNS:
            problems.append(f"{path}/{name} is not in namespace {TNS}")
            continue
        if name not in names:
            problems.append(f"{path} holds unexpected element {name}")
            continue
        if name in seen:
            problems.append(f"{path}/{name} appears twice")
            continue
        index = names.index(name)
        if index < position:
            problems.append(f"{path}/{name} is out of order")
        position = max(position, index + 1)
        seen.add(name)
        values[name] = _read_value(child, fields[index][1], f"{path}/{name}", problems)
        if child.tail and child.tail.strip():
            problems.append(f"{path} holds text {child.tail.strip()!r}")
    for name in names:
        if name not in seen:
            problems.append(f"{path}/{name} is missing")
    return values


def _read_value(elem, kind, path, problems):
    if kind in RECORDS or kind in ARRAYS:
        if _is_nil(elem):
            problems.append(f"{path} is nil but is not nullable")
            return None
        if kind in RECORDS:
            return _read_fields(elem, RECORDS[kind], path, problems)
        return _read_array(elem, ARRAYS[kind], path, problems)
    if len(elem):
        problems.append(f"{path} holds elements")
    text = elem.text or ""
    if kind == "string":
        return None if _is_nil(elem) else text
    if _is_nil(elem):
        problems.append(f"{path} is nil but is not nullable")
        return None if kind == "base64Binary" else contract.default_value(kind)
    if kind == "int":
        stripped = text.strip()
        if not _INT_TEXT.fullmatch(stripped) or not _INT_MIN <= int(stripped) <= _INT_MAX:
            raise ClientFault(
                f"Server was unable to read request. ---> Input string '{text}' was not in a correct format.")
        if stripped != text:
            problems.append(f"{path} has blanks around its number")
        return int(stripped)
    if kind == "boolean":
        if text.strip() in ("true", "1"):
            return True
        if text.strip() in ("false", "0"):
            return False
        raise ClientFault(f"Server was unable to read request. ---> The string '{text}' is not a valid Boolean value.")
    if kind == "base64Binary":
        compact = "".join(text.split())
        if compact != text:
            problems.append(f"{path} holds blanks in its Base64 text")
        try:
            return base64.b64decode(compact.encode("ascii"), validate=True)
        except (binascii.Error, UnicodeEncodeError):
            raise ClientFault("Server was unable to read request. ---> Invalid character in a Base-64 string.")
    if kind == "MediaStyle":
        if text not in MEDIA_STYLES:
            raise ClientFault(
                f"Server was unable to read request. ---> Instance validation error: '{text}' is not a valid "
                "value for MediaStyle.")
        return text
    raise AssertionError(f"unknown type {kind}")


def _read_array(elem, item_type, path, problems):
    items = []
    for child in elem:
        if child.tag != f"{{{TNS}}}{item_type}":
            problems.append(f"{path} holds unexpected element {_local(child.tag)}")
            continue
        items.append(_read_fields(child, RECORDS[item_type], f"{path}/{item_type}", problems))
    return items


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _write_value(out, name, kind, value):
    if value is None:
        return  # a null string, array or binary is left out, as the serializer does
    if kind == "string":
        out.append(f"<{name}>{escape(value)}</{name}>" if value else f"<{name} />")
    elif kind == "int":
        out.append(f"<{name}>{int(value)}</{name}>")
    elif kind == "boolean":
        out.append(f"<{name}>{'true' if value else 'false'}</{name}>")
    elif kind == "base64Binary":
        out.append(f"<{name}>{base64.b64encode(value).decode('ascii')}</{name}>")
    elif kind == "MediaStyle":
        out.append(f"<{name}>{value}</{name}>")
    elif kind in RECORDS:
        out.append(f"<{name}>")
        for field, field_kind in RECORDS[kind]:
            _write_value(out, field, field_kind, value.get(field))
        out.append(f"</{name}>")
    elif kind in ARRAYS:
        if not value:
            out.append(f"<{name} />")
            return
        out.append(f"<{name}>")
        for item in value:
            _write_value(out, ARRAYS[kind], ARRAYS[kind], item)
        out.append(f"</{name}>")
    else:
        raise AssertionError(f"unknown type {kind}")


def write_response(operation, result):
    out = [_XML_DECLARATION, _ENVELOPE_OPEN, f'<{operation.response} xmlns="{TNS}">']
    _write_value(out, operation.result_element, operation.result, result)
    out.append(f"</{operation.response}>")
    out.append(_ENVELOPE_CLOSE)
    return "".join(out).encode("utf-8")


def write_fault(code, text):
    """A SOAP 1.1 fault as ASMX writes it; code is "Client" or "Server"."""
    return (
        f"{_XML_DECLARATION}{_ENVELOPE_OPEN}<soap:Fault><faultcode>soap:{code}</faultcode>"
        f"<faultstring>{escape(text)}</faultstring><detail /></soap:Fault>{_ENVELOPE_CLOSE}"
    ).encode("utf-8")
