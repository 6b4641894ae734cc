"""The MMSService contract as the service publishes it: records, enumeration, operations."""

from dataclasses import dataclass

TNS = "http://tempuri.org/"
SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/"
XSI = "http://www.w3.org/2001/XMLSchema-instance"
XSD = "http://www.w3.org/2001/XMLSchema"

# Member names in value order; the value is the index.
MEDIA_STYLES = (
    "JPEG", "GIF", "PNG", "ARM", "MP3", "MID", "WMA",
    "AMR", "TGP", "AVI", "MPG", "MP4", "NIM", "TEXT",
)

# File extension the kept upload gets, per media kind.
MEDIA_EXTENSIONS = {
    "JPEG": ".jpg", "GIF": ".gif", "PNG": ".png", "ARM": ".amr", "MP3": ".mp3",
    "MID": ".mid", "WMA": ".wma", "AMR": ".amr", "TGP": ".3gp", "AVI": ".avi",
    "MPG": ".mpg", "MP4": ".mp4", "NIM": ".nim", "TEXT": ".txt",
}

# Record fields in wire order.
RECORDS = {
    "tagResult": (("bResult", "boolean"), ("strMsg", "string")),
    "tagColorPic_Send": (
        ("strSender", "string"), ("iCooperationID", "int"), ("strReciever", "string"),
        ("strPassword", "string"), ("strSerial", "string"), ("strSerialNO", "string"),
    ),
    "tagAdvanceUpFile": (
        ("szContent", "base64Binary"), ("smStyle", "MediaStyle"), ("strSender", "string"),
        ("strPassword", "string"), ("beginPos", "int"), ("ID", "string"),
    ),
    "tagUpFile": (
        ("szContent", "base64Binary"), ("smStyle", "MediaStyle"), ("strSender", "string"),
        ("strPassword", "string"),
    ),
    "tagMix_Send": (
        ("strSender", "string"), ("iCooperationID", "int"), ("strReciever", "string"),
        ("strPassword", "string"), ("strMobileID", "string"),
    ),
    "tagMix_Send_Content": (("strContent", "string"), ("iFrame", "int"), ("smStyle", "MediaStyle")),
    "tagMobileStyle": (
        ("manuf", "string"), ("name", "string"), ("mediaType", "string"),
        ("width", "int"), ("height", "int"),
    ),
}

# Array types and the record their items hold; items are elements named after the record.
ARRAYS = {
    "ArrayOfTagMix_Send_Content": "tagMix_Send_Content",
    "ArrayOfTagMobileStyle": "tagMobileStyle",
}

SIMPLE_TYPES = ("string", "int", "boolean", "base64Binary", "MediaStyle")


@dataclass(frozen=True)
class Operation:
    name: str
    params: tuple  # ((name, type), ...) in wire order
    result: str  # type of the single "<name>Result" element

    @property
    def response(self):
        return self.name + "Response"

    @property
    def result_element(self):
        return self.name + "Result"

    @property
    def soap_action(self):
        return TNS + self.name


_COLOR_PIC = (("arg", "tagColorPic_Send"),)

# In the order of the service's operation table.
OPERATIONS = (
    Operation("GetHostName", (("mobile", "string"),), "tagResult"),
    Operation("SendColorPic", _COLOR_PIC, "tagResult"),
    Operation("GetGraphSendMode", (), "tagResult"),
    Operation("Encrypt", (("str", "string"), ("direct", "int")), "string"),
    Operation("CheckUser2", (("mobil", "string"), ("password", "string")), "tagResult"),
    Operation("UpLoadFile", (("file", "tagUpFile"),), "tagResult"),
    Operation("CheckUser", (("mobil", "string"), ("password", "string")), "boolean"),
    Operation("SendMix", (("head", "tagMix_Send"), ("content", "ArrayOfTagMix_Send_Content")), "tagResult"),
    Operation("GetConfirmCode", (("tempCode", "string"),), "tagResult"),
    Operation("GetSeqNO", (), "string"),
    Operation("GetAudioSendMode", (), "tagResult"),
    Operation("GetMobileStyle", (), "ArrayOfTagMobileStyle"),
    Operation("SendColorPicMMS", _COLOR_PIC, "tagResult"),
    Operation("GetSendMode", (), "tagResult"),
    Operation("AdvanceUpLoadFile", (("file", "tagAdvanceUpFile"),), "tagResult"),
    Operation("SendConfirmCode", (("mobile", "string"),), "tagResult"),
    Operation("SendColorPicHX", _COLOR_PIC, "tagResult"),
    Operation("SendColorPicSSO", _COLOR_PIC, "tagResult"),
)

BY_NAME = {op.name: op for op in OPERATIONS}


def default_value(type_name):
    """What the service sees for a field the request left out."""
    if type_name == "int":
        return 0
    if type_name == "boolean":
        return False
    if type_name == "MediaStyle":
        return MEDIA_STYLES[0]
    return None
