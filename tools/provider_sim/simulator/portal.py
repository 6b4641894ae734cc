"""The mobile operator's portal: the pre-order page, the verification image, the image-code
page and the sign-on.

The send window reads these pages as plain text with fixed markers, so the pages are written
to put each marker exactly where a real portal had it: the form tag ends right after its action
(`action="..."` followed by `">`), the image tag right after its source, the image code is
followed by a word starting with "l", and a refused sign-on is titled "服务信息".
"""

import itertools
import secrets
import threading
from dataclasses import dataclass, field

from . import png
from .httpd import Response
from .service import served_number

SIGN_ON_PATH = "/sso/login"

# Query parameters a pre-order carries, in either parameter set.
_PRE_ORDER_PARAMS = ("msisdn", "ActionID", "ICPCode", "ICPServID", "BackURL", "ItemID", "SeqNo", "DeliverURL")

_PAGE_HEAD = ('<html>\r\n<head>\r\n<meta http-equiv="Content-Type" content="text/html; charset=utf-8">\r\n'
              "<title>{title}</title>\r\n</head>\r\n<body>\r\n")
_PAGE_TAIL = "</body>\r\n</html>\r\n"


@dataclass
class PreOrder:
    token: str
    msisdn: str
    seq: str
    password: str
    image_token: str
    image_code: str
    back_url: str
    image_fetched: bool = False
    signed_on: bool = False
    attempts: int = 0
    friend: str = ""  # the friend's number the accepted sign-on asked to send to
    params: list = field(default_factory=list)


def _page(title, body):
    return (_PAGE_HEAD.format(title=title) + body + _PAGE_TAIL).encode("utf-8")


def _html(body, status=200):
    return Response(status, body, "text/html; charset=utf-8")


def _sign_on_form(order, retry):
    action = f"{SIGN_ON_PATH}?ServiceID=DIY&SeqNo={order.seq}&Token={order.token}"
    if retry:
        action += f"&Retry={retry}"
    return (f'<form name="loginForm" method="get" action="{action}">\r\n'
            f"<p>手机号码：{order.msisdn}</p>\r\n"
            '<p>短信密码：<input type="password" name="password"></p>\r\n')


class Portal:
    def __init__(self, service, notify):
        self.service = service  # sends the SMS and shares its lock
        self.notify = notify
        self.lock = threading.Lock()
        self._tokens = itertools.count(1)
        self.reset()

    def reset(self):
        with self.lock:
            self.orders = {}
            self.by_image = {}
            self.current_image_code = ""

    def status(self):
        with self.lock:
            return {"pre_orders": [
                {"token": o.token, "msisdn": o.msisdn, "seq": o.seq, "password": o.password,
                 "image_code": o.image_code, "image_fetched": o.image_fetched, "signed_on": o.signed_on,
                 "attempts": o.attempts, "friend": o.friend} for o in self.orders.values()]}

    def rows(self):
        with self.lock:
            return [(o.token, o.msisdn, o.seq, o.password, o.image_code, int(o.image_fetched), int(o.signed_on),
                     o.attempts, o.friend) for o in self.orders.values()]

    def handle(self, request, settings, app):
        """The answer of a portal page, or None when the path is not one."""
        pages = {"/pressoorder": "pressoorder", "/generateVerifyImg": "generateVerifyImg",
                 "/myhttputils": "myhttputils", SIGN_ON_PATH: "signon"}
        page = pages.get(request.path)
        if page is None:
            return None
        rec = app.record(request, "portal", page)
        if request.method not in ("GET", "HEAD"):
            rec.status = 405
            return _html(_page("服务信息", "<p>Method not allowed</p>\r\n"), 405)
        fault = settings["portal_fault"]
        if fault != "none" and (not settings["portal_fault_pages"] or page in settings["portal_fault_pages"]):
            rec.note = f"fault {fault}"
            if fault == "close":
                return Response(0, action="drop")
            rec.status = 500
            return _html(_page("Internal Server Error", "<p>Internal Server Error</p>\r\n"), 500)
        response = getattr(self, "_" + page)(request, settings, rec)
        rec.status = response.status
        if settings["verbose"]:
            self.notify(f"GET {request.target} -> {response.status} {rec.note}")
        return response

    def _pressoorder(self, request, settings, rec):
        params = request.params()
        names = [name for name, _ in params]
        rec.problems += [f"pre-order lacks {name}" for name in _PRE_ORDER_PARAMS if name not in names]
        numbers = {value for name, value in params if name == "msisdn"}
        if len(numbers) > 1:
            rec.problems.append("pre-order names two different numbers")
        msisdn = served_number(request.param("msisdn", ""))
        seq = request.param("SeqNo", "")
        if msisdn is None or not seq:
            rec.note = "refused"
            return _html(_page("服务信息", "<p>您的手机号码或订单号有误。</p>\r\n"))
        password = settings["fixed_portal_code"] or f"{secrets.randbelow(1000000):06d}"
        with self.lock:
            order = PreOrder(f"T{next(self._tokens):05d}{secrets.token_hex(4)}", msisdn, seq, password,
                             secrets.token_hex(8), f"{secrets.randbelow(10000):04d}", request.param("BackURL", ""),
                             params=params)
            self.orders[order.token] = order
            self.by_image[order.image_token] = order
            self.current_image_code = order.image_code
        with self.service.lock:
            self.service.send_sms(msisdn, password, f"您的彩信订购登录密码是{password}", "portal")
        rec.note = "sent password"
        form = _sign_on_form(order, 0) if settings["portal_form_action"] else \
            '<form name="loginForm" method="get">\r\n'
        body = (form + f'<p>验证码：<input type="text" name="imgCode"><img src="/generateVerifyImg?.pa={order.image_token}">'
                "</p>\r\n" '<input type="submit" value="确定">\r\n</form>\r\n')
        return _html(_page("彩信订购", body))

    def _generateVerifyImg(self, request, settings, rec):
        with self.lock:
            order = self.by_image.get(request.param(".pa", "").strip())
            if order is not None:
                order.image_fetched = True
                self.current_image_code = order.image_code
        if order is None:
            rec.note = "unknown image"
            return _html(_page("服务信息", "<p>验证码已过期。</p>\r\n"), 404)
        rec.note = "image"
        return Response(200, png.verification_image(order.image_code, order.image_token), "image/png")

    def _myhttputils(self, request, settings, rec):
        # The code of the verification image shown last, as the portal's own page tells it.
        with self.lock:
            code = self.current_image_code
        if not settings["portal_image_code"]:
            rec.note = "no image code"
            return _html(_page("myhttputils", "<p>utils ready</p>\r\n"))
        rec.note = "image code"
        return _html(_page("myhttputils", f"<p>image_code: {code} \r\nlifetime: 300</p>\r\n"))

    def _signon(self, request, settings, rec):
        with self.lock:
            order = self.orders.get(request.param("Token", ""))
            if order is not None:
                order.attempts += 1
            verdict = settings["portal_signon"]
            if verdict == "auto":
                verdict = "accept" if self._accepts(order, request, settings) else "refuse"
            if verdict == "accept" and order is not None:
                order.signed_on = True
                if request.param("needSend2Friend") == "true":
                    order.friend = request.param("strFriendMSISDN", "")
        rec.note = {"accept": "accepted", "refuse": "refused"}.get(verdict, verdict)
        if verdict == "accept":
            return self._accepted_page(order)
        if verdict == "refuse":
            return self._refused_page(order)
        if verdict == "title_first":
            # The title stands at the very first character: the send window does not take this
            # for a refusal.
            return _html("<title>服务信息</title><html><body><p>请稍后再试。</p></body></html>\r\n".encode("utf-8"))
        return _html(_page("系统消息", "<p>系统繁忙，请稍后再试。</p>\r\n"))

    @staticmethod
    def _accepts(order, request, settings):
        if order is None or served_number(request.param("MSISDN", "")) != order.msisdn:
            return False
        if request.param("password") != order.password:
            return False
        return not settings["portal_check_image_code"] or request.param("imgCode") == order.image_code

    @staticmethod
    def _accepted_page(order):
        back = order.back_url if order and order.back_url else "/bkurl"
        seq = order.seq if order else ""
        link = f"{back}{'&' if '?' in back else '?'}SeqNo={seq}&ResultID=0"
        body = f'<p>登录成功，正在返回。</p>\r\n<a href="{link}">返回</a>\r\n'
        return _html(_page("登录成功", body))

    @staticmethod
    def _refused_page(order):
        body = "<p>您输入的短信密码或验证码不正确，请重新输入。</p>\r\n"
        if order is not None:
            body += _sign_on_form(order, order.attempts) + '<input type="submit" value="确定">\r\n</form>\r\n'
        return _html(_page("服务信息", body))
