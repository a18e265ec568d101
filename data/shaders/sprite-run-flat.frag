#version 120
// The sprite's colour, carried by its vertices.
varying vec3 texCoord;
varying vec4 colour;

void main() {
    gl_FragColor = colour;
}
