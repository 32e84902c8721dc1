"""Simulated Vyrex devices: wire codec, device model, fault layer, server loop."""
