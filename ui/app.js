"use strict";
document.getElementById("conteudo").textContent = "Zelvo — monitorando";
