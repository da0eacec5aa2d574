"use strict";
document.getElementById("itens").textContent = "";
