"""A WebKitWebDriver session on the test program in its automation mode, over plain WebDriver
HTTP."""
import json
import urllib.request


class Sessao:
    def __init__(self, porta, programa):
        self.base = f"http://127.0.0.1:{porta}"
        capacidades = {"capabilities": {"alwaysMatch": {
            "browserName": "zelvo",
            "webkitgtk:browserOptions": {"binary": programa, "args": ["--automacao"]},
        }}}
        self.id = self.pedir("POST", "/session", capacidades)["sessionId"]

    def pedir(self, metodo, caminho, dados=None):
        corpo = json.dumps(dados).encode() if dados is not None else None
        r = urllib.request.Request(self.base + caminho, method=metodo, data=corpo,
                                   headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(r, timeout=90) as f:
            return json.loads(f.read())["value"]

    def url(self):
        return self.pedir("GET", f"/session/{self.id}/url")

    def invocar(self, comando, argumentos, forma):
        """Calls a command from the page; `forma` is a JavaScript expression of its reply `r`
        (fulfilled) or its error `e` (rejected), as in "r.length" or "{erro: String(e)}"."""
        return self.pedir("POST", f"/session/{self.id}/execute/async", {
            "script": "const fim = arguments[arguments.length - 1];"
                      f"window.__ZELVO__.core.invoke({json.dumps(comando)}, "
                      f"{json.dumps(argumentos)})"
                      f".then(r => fim({forma[0]}), e => fim({forma[1]}));",
            "args": []})

    def fechar(self):
        self.pedir("DELETE", f"/session/{self.id}")
