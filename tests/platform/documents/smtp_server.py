"""Loopback SMTP server for the mail tests.

Stores every received message in the folder given as NNN.eml (raw) and NNN.json
(envelope plus what Python's own mail parser reads from it), writes the port it
listens on to the port file and runs until its standard input closes.
"""
import argparse
import base64
import email
import email.policy
import json
import logging
import os
import socket
import ssl
import sys
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("unbekannt@"):
            return "550 5.1.1 Mailbox unbekannt"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        stem = os.path.join(self.folder, "%03d" % self.count)
        raw = envelope.original_content or envelope.content
        with open(stem + ".eml", "wb") as f:
            f.write(raw)
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        body = msg.get_body(preferencelist=("plain",))
        login = getattr(session.auth_data, "login", None)
        attachments = []
        for part in msg.iter_attachments():
            data = part.get_payload(decode=True) or b""
            attachments.append({
                "filename": part.get_filename(),
                "content_type": part.get_content_type(),
                "data": base64.b64encode(data).decode(),
            })
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None,
            "login": login.decode() if isinstance(login, bytes) else None,
            "headers": [k for k in msg.keys()],
            "from": str(msg["from"]),
            "to": str(msg["to"]),
            "subject": str(msg["subject"]),
            "body": body.get_content().replace("\r\n", "\n") if body is not None else None,
            "attachments": attachments,
        }
        with open(stem + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(info, f, ensure_ascii=False)
        os.replace(stem + ".json.tmp", stem + ".json")
        return "250 OK"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    warnings.simplefilter("ignore", DeprecationWarning)
    # aiosmtpd warns about its own use of a deprecated session field on every login.
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    p = argparse.ArgumentParser()
    p.add_argument("--folder", required=True)
    p.add_argument("--port-file", required=True)
    p.add_argument("--mode", choices=["implicit", "starttls", "plain"], required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--auth", help="user:password the server accepts")
    a = p.parse_args()

    context = None
    if a.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        user, _, password = a.auth.partition(":")
        ok = auth_data.login.decode() == user and auth_data.password.decode() == password
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    kwargs = {"hostname": "127.0.0.1", "port": free_port()}
    if a.auth:
        kwargs.update(authenticator=authenticator, auth_require_tls=False)
    if a.mode == "implicit":
        kwargs["ssl_context"] = context
    elif a.mode == "starttls":
        kwargs.update(tls_context=context, require_starttls=True)
    controller = Controller(Store(a.folder), **kwargs)
    controller.start()
    with open(a.port_file + ".tmp", "w") as f:
        f.write(str(controller.port))
    os.replace(a.port_file + ".tmp", a.port_file)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
