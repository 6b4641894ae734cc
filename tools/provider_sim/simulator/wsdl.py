"""The service description (WSDL 1.1, document/literal) and the service's help page."""

from .contract import ARRAYS, MEDIA_STYLES, OPERATIONS, RECORDS, TNS
from .soap import escape


def _element(name, kind):
    if kind in RECORDS:
        return f'<s:element minOccurs="1" maxOccurs="1" name="{name}" type="tns:{kind}" />'
    if kind in ARRAYS:
        return f'<s:element minOccurs="0" maxOccurs="1" name="{name}" type="tns:{kind}" />'
    if kind == "MediaStyle":
        return f'<s:element minOccurs="1" maxOccurs="1" name="{name}" type="tns:MediaStyle" />'
    if kind in ("string", "base64Binary"):
        return f'<s:element minOccurs="1" maxOccurs="1" name="{name}" nillable="true" type="s:{kind}" />'
    return f'<s:element minOccurs="1" maxOccurs="1" name="{name}" type="s:{kind}" />'


def _sequence(fields):
    return "<s:sequence>" + "".join(_element(n, k) for n, k in fields) + "</s:sequence>"


def build(location):
    out = [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<wsdl:definitions xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" '
        'xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/" '
        'xmlns:mime="http://schemas.xmlsoap.org/wsdl/mime/" '
        f'xmlns:tns="{TNS}" xmlns:s="http://www.w3.org/2001/XMLSchema" '
        'xmlns:http="http://schemas.xmlsoap.org/wsdl/http/" '
        f'targetNamespace="{TNS}" xmlns:wsdl="http://schemas.xmlsoap.org/wsdl/">',
        "<wsdl:types>",
        f'<s:schema elementFormDefault="qualified" targetNamespace="{TNS}">',
    ]
    for op in OPERATIONS:
        out.append(f'<s:element name="{op.name}"><s:complexType>{_sequence(op.params)}</s:complexType></s:element>')
        result = _sequence(((op.result_element, op.result),))
        out.append(f'<s:element name="{op.response}"><s:complexType>{result}</s:complexType></s:element>')
    for name, fields in RECORDS.items():
        out.append(f'<s:complexType name="{name}">{_sequence(fields)}</s:complexType>')
    for name, item in ARRAYS.items():
        out.append(
            f'<s:complexType name="{name}"><s:sequence><s:element minOccurs="0" maxOccurs="unbounded" '
            f'name="{item}" nillable="true" type="tns:{item}" /></s:sequence></s:complexType>')
    members = "".join(f'<s:enumeration value="{m}" />' for m in MEDIA_STYLES)
    out.append(f'<s:simpleType name="MediaStyle"><s:restriction base="s:string">{members}</s:restriction></s:simpleType>')
    out.append("</s:schema></wsdl:types>")
    for op in OPERATIONS:
        out.append(f'<wsdl:message name="{op.name}SoapIn"><wsdl:part name="parameters" element="tns:{op.name}" /></wsdl:message>')
        out.append(f'<wsdl:message name="{op.name}SoapOut"><wsdl:part name="parameters" element="tns:{op.response}" /></wsdl:message>')
    out.append('<wsdl:portType name="MMSServiceSoap">')
    for op in OPERATIONS:
        out.append(f'<wsdl:operation name="{op.name}"><wsdl:input message="tns:{op.name}SoapIn" />'
                   f'<wsdl:output message="tns:{op.name}SoapOut" /></wsdl:operation>')
    out.append("</wsdl:portType>")
    out.append('<wsdl:binding name="MMSServiceSoap" type="tns:MMSServiceSoap">'
               '<soap:binding transport="http://schemas.xmlsoap.org/soap/http" />')
    for op in OPERATIONS:
        out.append(f'<wsdl:operation name="{op.name}"><soap:operation soapAction="{op.soap_action}" style="document" />'
                   '<wsdl:input><soap:body use="literal" /></wsdl:input>'
                   '<wsdl:output><soap:body use="literal" /></wsdl:output></wsdl:operation>')
    out.append("</wsdl:binding>")
    out.append('<wsdl:service name="MMSService"><wsdl:port name="MMSServiceSoap" binding="tns:MMSServiceSoap">'
               f'<soap:address location="{escape(location)}" /></wsdl:port></wsdl:service>')
    out.append("</wsdl:definitions>")
    return "\r\n".join(out).encode("utf-8")


def help_page(location):
    rows = "".join(f'<li><a href="{escape(location)}?op={op.name}">{op.name}</a></li>' for op in OPERATIONS)
    return (
        "<html><head><title>MMSService Web Service</title></head><body>"
        "<h1>MMSService</h1><p>The following operations are supported. For a formal definition, "
        f'please review the <a href="{escape(location)}?WSDL">Service Description</a>.</p>'
        f"<ul>{rows}</ul></body></html>"
    ).encode("utf-8")
